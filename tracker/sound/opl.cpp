#include "tracker/sound/opl.h"

#include <array>
#include <cmath>

#include "tracker/shell/tracker.h"

namespace wavelorn::sound {
namespace {

constexpr std::array<int16_t, 12> kFNumbers = {363, 385, 408, 432, 458, 485,
                                               514, 544, 577, 611, 647, 686};
constexpr int16_t kFNumberOfB = 686;

}  // namespace

// The status-port reads that spaced writes on the PC are the port's business now: our
// chip takes each write at the bus time the PC would have given it.
void WriteOplRegister(Tracker& tracker, int reg, int value) {
  tracker.platform.opl->WriteRegister(static_cast<uint8_t>(reg & 0xFF),
                                      static_cast<uint8_t>(value & 0xFF));
}

void WriteOplRegisters3(Tracker& tracker, int reg1, int value1, int reg2, int value2, int reg3,
                        int value3) {
  WriteOplRegister(tracker, reg1, value1);
  WriteOplRegister(tracker, reg2, value2);
  WriteOplRegister(tracker, reg3, value3);
}

void ResetChip(Tracker& tracker, int mask) {
  if (mask & 1) {
    for (int reg = 0x00; reg <= 0xFF; ++reg) WriteOplRegister(tracker, reg, 0);
  }
  if (mask & 2) {
    for (int reg = 0xA0; reg <= 0xA8; ++reg) WriteOplRegister(tracker, reg, 0);
    for (int reg = 0xB0; reg <= 0xB8; ++reg) WriteOplRegister(tracker, reg, 0);
    for (int reg = 0xC0; reg <= 0xC8; ++reg) WriteOplRegister(tracker, reg, 0x20);
  }
  if (mask & 4) {
    for (int reg = 0x00; reg <= 0xFF; ++reg) WriteOplRegister(tracker, reg, 0);
    WriteOplRegister(tracker, 0x01, 0);
    for (int reg = 0xB0; reg <= 0xB8; ++reg) WriteOplRegister(tracker, reg, 0);
    // Sustain level and release rate at their slowest-to-sound values: every
    // operator that is keyed off stays silent.
    for (int reg = 0x80; reg <= 0x8D; ++reg) WriteOplRegister(tracker, reg, 0xFF);
    for (int reg = 0x90; reg <= 0x95; ++reg) WriteOplRegister(tracker, reg, 0xFF);
  }
}

void FillFNumberTable(Tracker& tracker) {
  for (int s = 1; s <= 12; ++s) {
    tracker.ChannelState[song::kFNumberRow][s] = kFNumbers[s - 1];
    tracker.ChannelState[song::kFNumberHighRow][s] = static_cast<int16_t>(kFNumbers[s - 1] >> 8);
  }
}

void FillChannelRegisterMap(Tracker& tracker) {
  static constexpr std::array<int, 11> kOperatorRegisters = {0x23, 0x20, 0x43, 0x40, 0x63, 0x60,
                                                             0x83, 0x80, 0,    0xE3, 0xE0};
  for (int c = 0; c <= 8; ++c) {
    const int op = 8 * static_cast<int>(std::floor(c / 3.0)) + c % 3;
    for (int k = 1; k <= 11; ++k) {
      const int reg = k == 9 ? 0xC0 + c : op + kOperatorRegisters[k - 1];
      tracker.ChannelRegisterMap[11 * c + k] = static_cast<int16_t>(reg);
    }
  }
}

int ChannelRegister(const Tracker& tracker, int channel, int k) {
  return tracker.ChannelRegisterMap[11 * channel + k];
}

void WriteInstrumentRegisters(Tracker& tracker, int channel, int instrument) {
  const song::Instrument& bytes = tracker.song.InstrumentTable[instrument];
  for (int k = 1; k <= 11; ++k)
    WriteOplRegister(tracker, ChannelRegister(tracker, channel, k), bytes[k - 1]);
}

void LoadInstrumentToChannel(Tracker& tracker, int channel, int instrument) {
  WriteInstrumentRegisters(tracker, channel, instrument);
  tracker.ChannelState[song::kChannelInstrumentRow][channel] = static_cast<int16_t>(instrument);
}

void PlayNote(Tracker& tracker, int channel, int note) {
  int block = note / 12;
  const int s = note > 0 ? ((note - 1) % 12) + 1 : 0;
  const auto& fnumbers = tracker.ChannelState[song::kFNumberRow];
  const auto& high = tracker.ChannelState[song::kFNumberHighRow];
  if (fnumbers[s] == kFNumberOfB) block -= 1;
  tracker.ChannelState[song::kLastFNumberRow][channel] = fnumbers[s];
  WriteOplRegisters3(tracker, 0xB0 + channel, 0, 0xA0 + channel, fnumbers[s], 0xB0 + channel,
                     high[s] + 4 * block + 32);
}

}  // namespace wavelorn::sound
