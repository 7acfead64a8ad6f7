#pragma once
// The names of the FM chip's registers, once for every part of the program that writes
// or reads them (the engine, the chip reset, the stems and the register captures).
//
// | register        | bits                                                       | scope    |
// |-----------------|------------------------------------------------------------|----------|
// | kTestRegister   | 5 waveform select enable; the rest test bits, kept 0       | global   |
// | kTimer1Register | timer 1 preset, 80 us units                                | global   |
// | kTimer2Register | timer 2 preset, 320 us units                               | global   |
// | kTimerControl.. | 7 flag reset, 6 mask T1, 5 mask T2, 1 start T2, 0 start T1 | global   |
// | kCsmNoteSelect..| 7 CSM speech mode, 6 note select                           | global   |
// | kCharacterGroup | 7 tremolo, 6 vibrato, 5 sustain, 4 key scale rate, 3-0 mult | operator |
// | kLevelGroup     | 7-6 key scale level, 5-0 total level                       | operator |
// | kAttackDecay..  | 7-4 attack rate, 3-0 decay rate                            | operator |
// | kSustainRel..   | 7-4 sustain level, 3-0 release rate                        | operator |
// | kFNumberLow..   | F-number bits 7-0                                          | channel  |
// | kKeyOnBlock..   | 5 key on, 4-2 block, 1-0 F-number bits 9-8                 | channel  |
// | kRhythmRegister | 7 AM depth, 6 vibrato depth, 5 rhythm, 4-0 drum keys       | global   |
// | kFeedbackConn.. | 3-1 feedback, 0 connection                                 | channel  |
// | kWaveformGroup  | 1-0 waveform                                               | operator |
//
// An operator register is its group plus the operator's offset; a channel register is
// its group plus the channel 0-8.

#include <array>

namespace wavelorn::platform::opl {

// Every address 0x00-0xFF is a register; those not named here are ignored by the chip.
inline constexpr int kFirstRegister = 0x00;
inline constexpr int kLastRegister = 0xFF;

// Global registers.
inline constexpr int kTestRegister = 0x01;
inline constexpr int kWaveformSelectEnableBit = 0x20;  // of kTestRegister
inline constexpr int kTimer1Register = 0x02;
inline constexpr int kTimer2Register = 0x03;
inline constexpr int kTimerControlRegister = 0x04;
inline constexpr int kCsmNoteSelectRegister = 0x08;
inline constexpr int kRhythmRegister = 0xBD;
inline constexpr int kRhythmOnBit = 0x20;
inline constexpr int kDrumKeyBits = 5;  // bits 0-4: hi-hat, cymbal, tom-tom, snare, bass drum

// Operator register groups.
inline constexpr int kCharacterGroup = 0x20;
inline constexpr int kLevelGroup = 0x40;
inline constexpr int kAttackDecayGroup = 0x60;
inline constexpr int kSustainReleaseGroup = 0x80;
inline constexpr int kWaveformGroup = 0xE0;
inline constexpr std::array<int, 5> kOperatorGroups = {
    kCharacterGroup, kLevelGroup, kAttackDecayGroup, kSustainReleaseGroup, kWaveformGroup};
// The low five bits of an address select the operator within its group.
inline constexpr int kGroupMask = 0xE0;
inline constexpr int kOperatorOffsetMask = 0x1F;

// Offsets of the 18 operators in the chip's slot order: three modulators, then their
// three carriers, for channels 0-2, 3-5 and 6-8. Offsets 6, 7 and 0x0E, 0x0F and from
// 0x16 up select no operator.
inline constexpr int kOperatorCount = 18;
inline constexpr std::array<int, kOperatorCount> kOperatorOffsets = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
    0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
inline constexpr int kLastOperatorOffset = kOperatorOffsets.back();
// A channel's carrier sits three offsets after its modulator.
inline constexpr int kCarrierAfterModulator = 3;

// Channel register groups, each followed by channels 0-8.
inline constexpr int kChannelCount = 9;
inline constexpr int kFNumberLowGroup = 0xA0;
inline constexpr int kKeyOnBlockGroup = 0xB0;
inline constexpr int kFeedbackConnectionGroup = 0xC0;
inline constexpr std::array<int, 3> kChannelGroups = {kFNumberLowGroup, kKeyOnBlockGroup,
                                                      kFeedbackConnectionGroup};
inline constexpr int kKeyOnBit = 0x20;
// What the silencing stage of the chip reset leaves in 0xC0-0xC8: feedback and
// connection 0; bit 5 does nothing on this chip.
inline constexpr int kFeedbackConnectionQuiet = 0x20;

constexpr int ModulatorOffset(int channel) { return 8 * (channel / 3) + channel % 3; }
constexpr int CarrierOffset(int channel) {
  return ModulatorOffset(channel) + kCarrierAfterModulator;
}
// Whether an operator offset (0x00-0x1F) selects an operator.
constexpr bool IsOperatorOffset(int offset) {
  return offset >= 0 && offset <= kLastOperatorOffset && (offset & 7) < 6;
}
constexpr bool IsOperatorRegister(int reg) {
  const int group = reg & kGroupMask;
  for (const int g : kOperatorGroups)
    if (group == g) return IsOperatorOffset(reg & kOperatorOffsetMask);
  return false;
}
constexpr bool IsChannelRegister(int reg) {
  for (const int g : kChannelGroups)
    if (reg >= g && reg < g + kChannelCount) return true;
  return false;
}
constexpr bool IsGlobalRegister(int reg) {
  return reg == kTestRegister || reg == kTimer1Register || reg == kTimer2Register ||
         reg == kTimerControlRegister || reg == kCsmNoteSelectRegister || reg == kRhythmRegister;
}
// Whether the chip keeps what is written to the register.
constexpr bool IsUsedRegister(int reg) {
  return IsGlobalRegister(reg) || IsChannelRegister(reg) || IsOperatorRegister(reg);
}

}  // namespace wavelorn::platform::opl
