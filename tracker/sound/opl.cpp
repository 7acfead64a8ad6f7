/*
 * Programs the FM chip through its register port: resets, instrument loads and note starts all end
 * in WriteOplRegister. FillFNumberTable and FillChannelRegisterMap must have filled the playback
 * state first, since notes take their pitch and instruments their register numbers from it.
 * Loading an instrument or playing a note also records in ChannelState what the channel now holds,
 * and the playback engine builds on that for slides and pauses.
 */
#include "tracker/sound/opl.h"

#include <array>
#include <cmath>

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
  // Callers may pass a whole F-number: 686 (0x2AE) reaches the chip as 0xAE, its high bits going
  // to the key-on register separately.
  opl.WriteRegister(static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(value & 0xFF));
}

void WriteOplRegisters3(platform::OplPort& opl, int reg1, int value1, int reg2, int value2,
                        int reg3, int value3) {
  WriteOplRegister(opl, reg1, value1);
  WriteOplRegister(opl, reg2, value2);
  WriteOplRegister(opl, reg3, value3);
}

void ResetChip(platform::OplPort& opl, int stages) {
  if (stages & kZeroAllRegisters) {
    for (int reg = 0x00; reg <= 0xFF; ++reg) WriteOplRegister(opl, reg, 0);
  }
  if (stages & kSilenceChannels) {
    for (int reg = 0xA0; reg <= 0xA8; ++reg) WriteOplRegister(opl, reg, 0);
    for (int reg = 0xB0; reg <= 0xB8; ++reg) WriteOplRegister(opl, reg, 0);
    for (int reg = 0xC0; reg <= 0xC8; ++reg) WriteOplRegister(opl, reg, 0x20);
  }
  if (stages & kQuietOperators) {
    // With kSilenceChannels also set, this takes 0xC0-0xC8 back from 0x20 to 0.
    for (int reg = 0x00; reg <= 0xFF; ++reg) WriteOplRegister(opl, reg, 0);
    WriteOplRegister(opl, 0x01, 0);
    for (int reg = 0xB0; reg <= 0xB8; ++reg) WriteOplRegister(opl, reg, 0);
    // Sustain level and release rate at their slowest-to-sound values: every
    // operator that is keyed off stays silent.
    for (int reg = 0x80; reg <= 0x8D; ++reg) WriteOplRegister(opl, reg, 0xFF);
    // 0x8E and 0x8F are left out, as no operator has those offsets.
    for (int reg = 0x90; reg <= 0x95; ++reg) WriteOplRegister(opl, reg, 0xFF);
  }
}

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
  static constexpr std::array<int, kRegisterMapEntries> kOperatorRegisters = {
      0x23, 0x20, 0x43, 0x40, 0x63, 0x60, 0x83, 0x80, 0, 0xE3, 0xE0};
  for (int channel = 0; channel <= 8; ++channel) {
    // Operator groups lie 8 registers apart, three channels to a group: channel 5 gets 8 + 2 = 10,
    // which puts its carrier level at 0x4D and its modulator level at 0x4A.
    const int first_operator = 8 * static_cast<int>(std::floor(channel / 3.0)) + channel % 3;
    for (int entry = 1; entry <= kRegisterMapEntries; ++entry) {
      const int reg = entry == kFeedbackConnectionEntry
                          ? 0xC0 + channel
                          : first_operator + kOperatorRegisters[entry - 1];
      playback.ChannelRegisterMap[kRegisterMapEntries * channel + entry] =
          static_cast<int16_t>(reg);
    }
  }
}

int ChannelRegister(const PlaybackState& playback, int channel, int entry) {
  return playback.ChannelRegisterMap[kRegisterMapEntries * channel + entry];
}

// Leaves the channel's recorded instrument alone; a caller that changes instruments must store the
// number itself, as LoadInstrumentToChannel does.
void WriteInstrumentRegisters(const Engine& engine, int channel, int instrument) {
  const song::Instrument& bytes = engine.song.InstrumentTable[instrument];
  for (int entry = 1; entry <= kRegisterMapEntries; ++entry)
    WriteOplRegister(engine.opl, ChannelRegister(engine.playback, channel, entry),
                     bytes[entry - 1]);
}

void LoadInstrumentToChannel(const Engine& engine, int channel, int instrument) {
  WriteInstrumentRegisters(engine, channel, instrument);
  engine.playback.ChannelState[kChannelInstrumentRow][channel] = static_cast<int16_t>(instrument);
}

NoteSplit SplitNote(const PlaybackState& playback, int note) {
  NoteSplit split;
  split.block = note / kSemitones;
  split.semitone = note > 0 ? ((note - 1) % kSemitones) + 1 : 0;
  // Note 12 divides to block 1 with semitone 12; this brings it back to block 0, where notes 1 to
  // 11 are.
  if (playback.ChannelState[kFNumberRow][split.semitone] == kFNumberOfB) split.block -= 1;
  return split;
}

void PlayNote(const Engine& engine, int channel, int note) {
  auto& state = engine.playback.ChannelState;
  const NoteSplit split = SplitNote(engine.playback, note);
  const int fnumber = state[kFNumberRow][split.semitone];
  // PlayCell bends from this value when a slide comes without a new note.
  state[kLastFNumberRow][channel] = static_cast<int16_t>(fnumber);
  // Key-off comes first because the chip restarts the envelope only when the key-on bit rises.
  // Note 13 writes 0, then 0x6B, then 0x25: high bits 1, block 1 as 4, key-on 0x20.
  WriteOplRegisters3(engine.opl, kKeyOnBlockRegister + channel, 0, kFNumberLowRegister + channel,
                     fnumber, kKeyOnBlockRegister + channel,
                     KeyOnValue(state[kFNumberHighRow][split.semitone], split.block));
}

}  // namespace wavelorn::sound
