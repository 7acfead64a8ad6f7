#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test: once in the
# normal build, once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs="$(nproc)"

scripts/build.sh build -DWAVELORN_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

scripts/build.sh build-sanitize -DWAVELORN_WERROR=ON -DWAVELORN_SANITIZE=ON -DWAVELORN_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

# The fuzz targets, a few seconds each from the committed seeds, in a clang build of
# their own.
if command -v clang++ >/dev/null; then
  scripts/fuzz.sh 8
fi
