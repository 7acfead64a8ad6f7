#!/usr/bin/env bash
# Renders the fixed songs (tests/render/fixed_songs.cpp) with two builds of wavelorn and
# compares the WAV, VGM and DRO files byte for byte: a change to the engine that is not
# to change the sound must leave them identical. A build that adds a release tail to the
# WAV renders without it (--no-tail), so that builds from before and after the tail
# compare the song's own sound.
#   scripts/compare-renders.sh OLD_WAVELORN [BUILD_DIR]
set -euo pipefail
old="${1:?usage: scripts/compare-renders.sh OLD_WAVELORN [BUILD_DIR]}"
build="${2:-build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/wavelorn_fixed_songs" "$work"
status=0
for song in busy effects; do
  for side in old new; do
    program="$old"
    [ "$side" = new ] && program="$build/wavelorn"
    exact=()
    if "$program" render --help | grep -q -- --no-tail; then exact=(--no-tail); fi
    "$program" render "$work/$song.hsc" -o "$work/$song.$side.wav" \
      --vgm "$work/$song.$side.vgm" --dro "$work/$song.$side.dro" "${exact[@]}" >/dev/null
  done
  for kind in wav vgm dro; do
    if cmp -s "$work/$song.old.$kind" "$work/$song.new.$kind"; then
      echo "same:    $song.$kind"
    else
      echo "differs: $song.$kind"
      status=1
    fi
  done
done
exit "$status"
