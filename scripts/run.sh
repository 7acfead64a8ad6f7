#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tracker and starts it in this terminal,
# in the directory this was called from: that is where drive C: opens and where the
# instrument library WAVELORN.BNK lives. The build is quiet; its output shows only when
# it fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
log="$(mktemp)"
if ! { "$root/scripts/install-deps.sh" &&
  "$root/scripts/build.sh" build -DWAVELORN_TESTS=OFF -DWAVELORN_BENCH=OFF; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "scripts/run.sh: the build failed" >&2
  exit 1
fi
rm -f "$log"
exec "$root/build/wavelorn" "$@"
