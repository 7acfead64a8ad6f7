#pragma once
// Programming the chip the way a player does, through Write only, and rendering.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/opl2/ym3812.h"
#include "tests/support/case_names.h"

namespace wavelorn::opl2::testing {

// Names cases of a table after their own text where they have one, else by their place.
using wavelorn::testing::CaseName;

// One operator's registers: 0x20 (AM VIB EGT KSR MULT), 0x40 (KSL TL), 0x60 (AR DR),
// 0x80 (SL RR), 0xE0 (waveform).
struct OperatorRegs {
  uint8_t reg20 = 0x21;  // EGT (held), MULT 1
  uint8_t reg40 = 0x00;  // full level
  uint8_t reg60 = 0xF0;  // instant attack, no decay
  uint8_t reg80 = 0x0F;  // sustain at full level, fastest release
  uint8_t waveform = 0;
};

inline constexpr std::array<uint8_t, 9> kModulatorOffset = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                            0x0A, 0x10, 0x11, 0x12};
constexpr uint8_t CarrierOffset(int channel) {
  return static_cast<uint8_t>(kModulatorOffset[channel] + 3);
}

// `Chip` is the YM3812, or anything else with its Write.
template <typename Chip>
void WriteOperator(Chip& chip, uint8_t offset, const OperatorRegs& regs) {
  chip.Write(static_cast<uint8_t>(0x20 + offset), regs.reg20);
  chip.Write(static_cast<uint8_t>(0x40 + offset), regs.reg40);
  chip.Write(static_cast<uint8_t>(0x60 + offset), regs.reg60);
  chip.Write(static_cast<uint8_t>(0x80 + offset), regs.reg80);
  chip.Write(static_cast<uint8_t>(0xE0 + offset), regs.waveform);
}

// A channel in which only the carrier is heard: additive, the modulator held exactly
// silent (attack rate 0 and the half-sine, so it adds 0, not -1). Sets WSE.
void SetUpCarrierAlone(Ym3812& chip, int channel, const OperatorRegs& carrier);

void KeyOn(Ym3812& chip, int channel, uint16_t fnumber, int block);
void KeyOff(Ym3812& chip, int channel, uint16_t fnumber, int block);

// The next `count` accumulator samples.
std::vector<int16_t> Render(Ym3812& chip, size_t count);

// Renders until every written register has reached the chip (also its late part).
void DrainBus(Ym3812& chip);

}  // namespace wavelorn::opl2::testing
