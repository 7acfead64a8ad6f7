#!/usr/bin/env bash
# Checks that every source file includes only headers of its own layer or of the layers
# below it:
#   platform <- song (model, file layouts) <- sound <- screen <- selector
#     <- song commands <- patterns, instruments <- shell
# The render (tracker/sound/render, tracker/sound/capture) stands on the sound engine,
# the chip and the converter. tracker/tracker.h gathers every layer's plain records for
# the whole program's state and is left out. Prints each include that points upwards
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

below_sound='platform/|song/[a-z_]*\.h|tracker/sound/[a-z_]*\.h'
below_screen="$below_sound|tracker/tracker\.h|tracker/error_trap\.h|tracker/screen/"
below_selector="$below_screen|tracker/selector/"
below_commands="$below_selector|song/commands/"

# folder (files directly in it), the includes it may name
layers=(
  "platform/opl2|platform/"
  "platform|platform/"
  "song|platform/|song/[a-z_]*\.h"
  "tracker/sound|$below_sound"
  "tracker/sound/capture|$below_sound|tracker/sound/capture/"
  "tracker/sound/render|$below_sound|tracker/sound/capture/|tracker/sound/render/|converter/"
  "tracker/screen|$below_screen"
  "tracker/selector|$below_selector"
  "song/commands|$below_commands"
  "tracker/patterns|$below_commands|tracker/patterns/"
  "tracker/instruments|$below_commands|tracker/instruments/"
)

status=0
for layer in "${layers[@]}"; do
  folder="${layer%%|*}"
  allowed="${layer#*|}"
  # A layer whose folder went away would otherwise pass unchecked.
  if [ ! -d "$folder" ]; then
    echo "$folder: no such layer folder"
    status=1
    continue
  fi
  for file in "$folder"/*.cpp "$folder"/*.h; do
    [ -e "$file" ] || continue
    while IFS= read -r line; do
      header="${line#*\"}"
      header="${header%\"*}"
      if ! [[ "$header" =~ ^($allowed) ]]; then
        echo "$file includes $header, which is above its layer"
        status=1
      fi
    done < <(grep -h '^#include "' "$file" || true)
  done
done
exit "$status"
