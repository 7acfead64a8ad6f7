#pragma once
// Plays a song in memory through the real playback engine and our chip, on a virtual
// clock with the PC timer's grain, as fast as the machine allows. The same song gives
// the same samples on every run.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/opl2/ym3812.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {

struct RenderOptions {
  // Stop when the sequence wraps back to position 0 (the song has been played once).
  bool stop_at_wrap = true;
  // Longest run, for songs that never wrap or when a fixed length is asked for.
  double max_seconds = 600.0;
  opl2::ChipOptions chip;
  // Told now and then how far the run has come, 0 to 1.
  std::function<void(double fraction)> progress;
};

struct RenderResult {
  std::vector<int16_t> chip_samples;  // mono at opl2::kSampleRateHz
  RegisterLog log;
  bool wrapped = false;
  int rows_played = 0;
};

RenderResult RenderSong(const song::Song& song, const RenderOptions& options);

// Converts chip-rate samples to rate_hz.
std::vector<int16_t> ResampleFromChip(const std::vector<int16_t>& chip_samples, int rate_hz);

}  // namespace wavelorn::sound
