/*
 * Turns notes, instruments and resets into register writes on the OPL port. Two tables kept in
 * PlaybackState drive it: the F-numbers by semitone, and the register for each instrument byte on
 * each channel. FillFNumberTable and FillChannelRegisterMap must run before notes are split or
 * instruments written, since the other functions read the tables without checking them. What a
 * channel last received is recorded in ChannelState, next to the F-number rows.
 */
#include "tracker/sound/opl.h"

#include <array>

namespace wavelorn::sound {
namespace {

constexpr std::array<int16_t, 12> kFNumbers = {363, 385, 408, 432, 458, 485,
                                               514, 544, 577, 611, 647, 686};
// The F-number of B, the last semitone of the table.
constexpr int16_t kFNumberOfB = kFNumbers.back();
constexpr int kSemitones = 12;

}  // namespace

// The status-port reads that spaced writes on the PC are the port's business now: our
// chip takes each write at the bus time the PC would have given it.
void WriteOplRegister(platform::OplPort& opl, int reg, int value) {
  // Only the low 8 bits go out, so callers may pass a whole F-number: 363 (0x16B) writes 0x6B, and
  // its high bits travel with the key-on value instead.
  opl.WriteRegister(static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(value & 0xFF));
}

// The writes go out in argument order, and PlayNote depends on that: it names the key-on register
// first and last.
void WriteOplRegisters3(platform::OplPort& opl, int reg1, int value1, int reg2, int value2,
                        int reg3, int value3) {
  WriteOplRegister(opl, reg1, value1);
  WriteOplRegister(opl, reg2, value2);
  WriteOplRegister(opl, reg3, value3);
}

namespace {

// The last register is included.
void WriteRange(platform::OplPort& opl, int first, int last, int value) {
  for (int reg = first; reg <= last; ++reg) WriteOplRegister(opl, reg, value);
}
void WriteChannelGroup(platform::OplPort& opl, int group, int value) {
  WriteRange(opl, group, group + regs::kChannelCount - 1, value);
}

}  // namespace

// Stages run in a fixed order whatever the caller combines. The quiet stage clears the registers
// itself before it sets sustain and release, because a clear afterwards would undo those values.
void ResetChip(platform::OplPort& opl, int stages) {
  if (stages & kZeroAllRegisters) WriteRange(opl, regs::kFirstRegister, regs::kLastRegister, 0);
  if (stages & kSilenceChannels) {
    WriteChannelGroup(opl, regs::kFNumberLowGroup, 0);
    WriteChannelGroup(opl, regs::kKeyOnBlockGroup, 0);
    WriteChannelGroup(opl, regs::kFeedbackConnectionGroup, regs::kFeedbackConnectionQuiet);
  }
  if (stages & kQuietOperators) {
    WriteRange(opl, regs::kFirstRegister, regs::kLastRegister, 0);
    WriteOplRegister(opl, regs::kTestRegister, 0);
    WriteChannelGroup(opl, regs::kKeyOnBlockGroup, 0);
    // Sustain level and release rate at their slowest-to-sound values: every
    // operator that is keyed off stays silent. The first run covers channels 0-5 with
    // the two unused offsets between their triples, the second channels 6-8.
    WriteRange(opl, regs::kSustainReleaseGroup + regs::ModulatorOffset(0),
               regs::kSustainReleaseGroup + regs::CarrierOffset(5), 0xFF);
    WriteRange(opl, regs::kSustainReleaseGroup + regs::ModulatorOffset(6),
               regs::kSustainReleaseGroup + regs::CarrierOffset(8), 0xFF);
  }
}

// Semitones count from 1, and entry 0 is left alone because it stands for no note. The high row
// holds the bits above the low 8: 363 gives 1 and 686 gives 2.
void FillFNumberTable(PlaybackState& playback) {
  for (int semitone = 1; semitone <= kSemitones; ++semitone) {
    const int16_t fnumber = kFNumbers[semitone - 1];
    playback.ChannelState[kFNumberRow][semitone] = fnumber;
    playback.ChannelState[kFNumberHighRow][semitone] = static_cast<int16_t>(fnumber >> 8);
  }
}

void FillChannelRegisterMap(PlaybackState& playback) {
  // Offsets of each entry from the channel's first operator; the feedback/connection
  // register is per channel instead.
  constexpr int kCarrier = regs::kCarrierAfterModulator;
  // In the order of the instrument's bytes, so that entry n of the map belongs to byte n - 1.
  // Changing the order here would send bytes to the wrong registers.
  static constexpr std::array<int, kRegisterMapEntries> kOperatorRegisters = {
      regs::kCharacterGroup + kCarrier,
      regs::kCharacterGroup,
      regs::kLevelGroup + kCarrier,
      regs::kLevelGroup,
      regs::kAttackDecayGroup + kCarrier,
      regs::kAttackDecayGroup,
      regs::kSustainReleaseGroup + kCarrier,
      regs::kSustainReleaseGroup,
      0,
      regs::kWaveformGroup + kCarrier,
      regs::kWaveformGroup};
  for (int channel = 0; channel < regs::kChannelCount; ++channel) {
    const int first_operator = regs::ModulatorOffset(channel);
    for (int entry = 1; entry <= kRegisterMapEntries; ++entry) {
      const int reg = entry == kFeedbackConnectionEntry
                          ? regs::kFeedbackConnectionGroup + channel
                          : first_operator + kOperatorRegisters[entry - 1];
      // Entries count from 1, so channel 1 starts at index 12, right after channel 0's entry 11.
      playback.ChannelRegisterMap[kRegisterMapEntries * channel + entry] =
          static_cast<int16_t>(reg);
    }
  }
}

// No range check: entry 0 on channel 1 would read the last entry of channel 0.
int ChannelRegister(const PlaybackState& playback, int channel, int entry) {
  return playback.ChannelRegisterMap[kRegisterMapEntries * channel + entry];
}

// Leaves the channel's recorded instrument as it was, so a caller that uses this directly must
// update the record itself. The instrument number must be a valid table index.
void WriteInstrumentRegisters(const Engine& engine, int channel, int instrument) {
  const song::Instrument& bytes = engine.song.InstrumentTable[instrument];
  for (int entry = 1; entry <= kRegisterMapEntries; ++entry)
    WriteOplRegister(engine.opl, ChannelRegister(engine.playback, channel, entry),
                     bytes[entry - 1]);
}

void LoadInstrumentToChannel(const Engine& engine, int channel, int instrument) {
  WriteInstrumentRegisters(engine, channel, instrument);
  // Playback compares this record with the instrument a cell's effect names and skips the register
  // writes when they match.
  engine.playback.ChannelState[kChannelInstrumentRow][channel] = static_cast<int16_t>(instrument);
}

// Note 13 gives block 1, semitone 1. Note 12 divides to block 1 as well, but is a B and drops to
// block 0, beside notes 1 to 11.
NoteSplit SplitNote(const PlaybackState& playback, int note) {
  NoteSplit split;
  split.block = note / kSemitones;
  split.semitone = note > 0 ? ((note - 1) % kSemitones) + 1 : 0;
  // B is recognised by its F-number, which no other semitone shares, so this works only once the
  // table is filled.
  if (playback.ChannelState[kFNumberRow][split.semitone] == kFNumberOfB) split.block -= 1;
  return split;
}

void PlayNote(const Engine& engine, int channel, int note) {
  // Rows of this array differ in what indexes them: the F-number rows go by semitone, the last
  // F-number and instrument rows by channel.
  auto& state = engine.playback.ChannelState;
  const NoteSplit split = SplitNote(engine.playback, note);
  const int fnumber = state[kFNumberRow][split.semitone];
  // Later slides on this channel start from this value.
  state[kLastFNumberRow][channel] = static_cast<int16_t>(fnumber);
  // Key-on is cleared first because the chip starts a note when the bit goes from 0 to 1; without
  // that, a note still held would change pitch and not sound anew. The low F-number goes in before
  // the key-on, so the note starts at its own pitch. Note 49 is block 4, semitone 1: low byte
  // 0x6B, then 1 + 16 plus the key-on bit.
  WriteOplRegisters3(engine.opl, regs::kKeyOnBlockGroup + channel, 0,
                     regs::kFNumberLowGroup + channel, fnumber, regs::kKeyOnBlockGroup + channel,
                     KeyOnValue(state[kFNumberHighRow][split.semitone], split.block));
}

}  // namespace wavelorn::sound
