#pragma once
// What the FM engine keeps beside the song: the playback variables, the per-channel
// working table and the register map of the nine channels.

#include <array>
#include <cstdint>

namespace wavelorn::sound {

// Rows of the per-channel working table. Rows 0 and 1 are indexed by semitone 1-12,
// rows 2-5 by channel 0-8.
enum ChannelStateRow {
  kFNumberRow = 0,
  kFNumberHighRow = 1,
  kLastFNumberRow = 2,
  kSlideOffsetRow = 3,
  kPausedFlagRow = 4,
  kChannelInstrumentRow = 5,
};
using ChannelStateTable = std::array<std::array<int16_t, 17>, 6>;

// Entry k (1-11) of a channel in the register map: the chip register instrument byte k
// goes to on that channel. The carrier is the second operator of the channel's pair.
enum RegisterMapEntry {
  kCarrierCharacterEntry = 1,       // 0x20 group: tremolo, vibrato, sustain, scaling, multiple
  kModulatorCharacterEntry = 2,     //
  kCarrierLevelEntry = 3,           // 0x40 group: key scale level, total level
  kModulatorLevelEntry = 4,         //
  kCarrierAttackDecayEntry = 5,     // 0x60 group
  kModulatorAttackDecayEntry = 6,   //
  kCarrierSustainReleaseEntry = 7,  // 0x80 group
  kModulatorSustainReleaseEntry = 8,
  kFeedbackConnectionEntry = 9,  // 0xC0 + channel
  kCarrierWaveformEntry = 10,    // 0xE0 group
  kModulatorWaveformEntry = 11,
};
inline constexpr int kRegisterMapEntries = 11;
// 11 entries for each of the nine channels at 11 c + k; entry 0 is not used.
using ChannelRegisterMapTable = std::array<int16_t, 109>;

struct PlaybackState {
  std::array<float, 17> TempoTable{};  // row delays in seconds; 16 stays 0
  float NextRowTime = 0;               // time of day after which the next row is due
  int CurrentRow = 0;                  // -1 for the rest of a row after a skip
  int SequencePosition = 0;
  int CurrentTempo = 0;
  int IsPlaying = 0;
  int FastForward = 0;
  // A pattern played in place of the sequence's (from the pattern editor), -1 for
  // none: repeated while RepeatPatternPlayedAlone is set, else played once, after
  // which the sequence goes on at SequencePosition.
  int PatternPlayedAlone = -1;
  bool RepeatPatternPlayedAlone = false;
  // The row the last tick played, for a display that follows the song; -1 before any.
  int PlayedPosition = -1;
  int PlayedPattern = -1;
  int PlayedRow = -1;
  ChannelStateTable ChannelState{};
  ChannelRegisterMapTable ChannelRegisterMap{};
};

}  // namespace wavelorn::sound
