#pragma once
// The effect byte of a pattern cell, by range: what playback does with it and what the
// pattern display marks. Where playback takes a range that differs from the one the
// editor's help line offers, both are named.
//
// | effect | playback                                              | help line  |
// |--------|-------------------------------------------------------|------------|
// | 01     | skip to the next position (only in a cell without a note) | 01/D0  |
// | 0A-0F  | a slide of -6 to -1 (an upward slide's range run on)  | not named  |
// | 1x     | slide up: the row's F-number lowered by x             | 1x         |
// | 2x     | slide down: the row's F-number raised by x + 1        | 2x         |
// | 30-50  | load instrument 0-0x20 into the channel               | 30-50      |
// | Ax     | carrier level (x - 1) x 4                             | Ax         |
// | Bx     | modulator level x x 4, for B0-BD only                 | Bx         |
// | Cx     | carrier level x x 4, also while fast-forwarding       | Cx         |
// | D0     | skip to the next position                             | 01/D0      |
// | Fx     | tempo x                                               | Fx         |

#include <cstdint>

namespace wavelorn::song {

struct EffectRange {
  uint8_t first;
  uint8_t last;
  constexpr bool Contains(int effect) const { return effect >= first && effect <= last; }
};

inline constexpr uint8_t kNoEffect = 0x00;
inline constexpr uint8_t kSkipWithoutNoteEffect = 0x01;
inline constexpr uint8_t kSkipEffect = 0xD0;
inline constexpr EffectRange kSlideUpEffects = {0x10, 0x1F};
inline constexpr EffectRange kPlayedSlideUpEffects = {0x0A, 0x1F};
inline constexpr EffectRange kSlideDownEffects = {0x20, 0x2F};
inline constexpr EffectRange kInstrumentEffects = {0x30, 0x50};
inline constexpr EffectRange kCarrierVolumeEffects = {0xA0, 0xAF};
inline constexpr EffectRange kModulatorVolumeEffects = {0xB0, 0xBF};
inline constexpr EffectRange kPlayedModulatorVolumeEffects = {0xB0, 0xBD};
inline constexpr EffectRange kInstrumentVolumeEffects = {0xC0, 0xCF};
inline constexpr EffectRange kTempoEffects = {0xF0, 0xFF};

// The amounts the effects carry.
constexpr int SlideUpOffset(int effect) { return effect - kSlideUpEffects.first; }
constexpr int SlideDownOffset(int effect) { return kSlideDownEffects.first - 1 - effect; }
constexpr int EffectInstrument(int effect) { return effect - kInstrumentEffects.first; }
constexpr int CarrierVolumeLevel(int effect) {
  return (effect - kCarrierVolumeEffects.first - 1) * 4;
}
constexpr int ModulatorVolumeLevel(int effect) {
  return (effect - kModulatorVolumeEffects.first) * 4;
}
constexpr int InstrumentVolumeLevel(int effect) {
  return (effect - kInstrumentVolumeEffects.first) * 4;
}
constexpr int EffectTempo(int effect) { return effect - kTempoEffects.first; }

}  // namespace wavelorn::song
