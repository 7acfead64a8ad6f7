#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory and runs each for
# SECONDS (default 8) from a copy of its seeds in fuzz/corpus/, so the committed seeds
# stay as they are. Fails when any target finds a fault; what it found is left in
# BUILD/fuzz-artifacts/.  Usage: scripts/fuzz.sh [SECONDS] [BUILD]
# (FUZZ_JOBS=N builds with N jobs instead of one a core.)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-8}"
dir="${2:-build-fuzz}"

# Without clang there are no fuzz targets; saying so and failing keeps a machine that
# lacks it from passing as fuzzed.
if ! command -v clang++ >/dev/null; then
  echo "scripts/fuzz.sh: clang++ is missing, so nothing can be fuzzed;" \
    "scripts/install-deps.sh installs it (Debian packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi
jobs="${FUZZ_JOBS:-$(nproc)}"

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DWAVELORN_FUZZ=ON -DWAVELORN_TESTS=OFF \
  -DWAVELORN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzzers

mkdir -p "$dir/fuzz-artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for seeds in fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  mkdir -p "$work/$target"
  cp "$seeds"* "$work/$target/"
  if "$dir/fuzz_$target" -max_total_time="$seconds" -max_len=70000 -print_final_stats=1 \
      -artifact_prefix="$dir/fuzz-artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1; then
    echo "fuzz_$target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" |
      grep -o '[0-9]*$') runs, nothing found"
  else
    echo "fuzz_$target found a fault:" >&2
    tail -n 40 "$work/$target.log" >&2
    status=1
  fi
done
exit "$status"
