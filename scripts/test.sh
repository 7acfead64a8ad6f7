#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: once in the
# normal build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
#
# Both suites build in folders of their own with the tests forced on, so whatever
# scripts/run.sh or a plain CMake build left in build/ (tests off, say) cannot make a
# suite build or run less than all of it; a suite that finds no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"
all_on=(-DWAVELORN_WERROR=ON -DWAVELORN_TESTS=ON)

scripts/build.sh build-tests "${all_on[@]}" -DWAVELORN_SANITIZE=OFF -DWAVELORN_BENCH=ON
ctest --test-dir build-tests --output-on-failure --no-tests=error -j "$jobs"

scripts/build.sh build-sanitize "${all_on[@]}" -DWAVELORN_SANITIZE=ON -DWAVELORN_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

# The fuzz targets, a few seconds each from the committed seeds, in a clang build of
# their own; a machine without clang fails here rather than pass unfuzzed.
scripts/fuzz.sh 8
