#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the tracker and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DWAVELORN_TESTS=OFF -DWAVELORN_BENCH=OFF
exec build/wavelorn "$@"
