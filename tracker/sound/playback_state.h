#pragma once
#include <array>
#include <cstdint>

namespace wavelorn::sound {

struct PlaybackState {
  std::array<float, 17> TempoTable{};  // row delays in seconds, 0-15 used
  float NextRowTime = 0;               // time of day after which the next row is due
  int CurrentRow = 0;                  // -1 for the rest of a row after a skip
  int SequencePosition = 0;
  int CurrentTempo = 0;
  int IsPlaying = 0;
  int FastForward = 0;
};

}  // namespace wavelorn::sound
