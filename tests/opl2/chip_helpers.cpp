/*
 * Register writes queue in the chip and take effect only as samples are rendered, so a setup needs
 * DrainBus or Render before its result can be measured.
 */
#include "tests/opl2/chip_helpers.h"

namespace wavelorn::opl2::testing {

void SetUpCarrierAlone(Ym3812& chip, int channel, const OperatorRegs& carrier) {
  chip.Write(0x01, 0x20);
  WriteOperator(
      chip, kModulatorOffset[channel],
      OperatorRegs{.reg20 = 0x21, .reg40 = 0x3F, .reg60 = 0x00, .reg80 = 0x0F, .waveform = 1});
  WriteOperator(chip, CarrierOffset(channel), carrier);
  chip.Write(static_cast<uint8_t>(0xC0 + channel), 0x01);
}

void KeyOn(Ym3812& chip, int channel, uint16_t fnumber, int block) {
  chip.Write(static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(fnumber & 0xFF));
  // The key bit goes in the last write, once the low pitch bits are queued: 0x244 at block 4 sends
  // 0x44, then 0x20 | 0x10 | 0x02 = 0x32.
  chip.Write(static_cast<uint8_t>(0xB0 + channel),
             static_cast<uint8_t>(0x20 | (block << 2) | (fnumber >> 8)));
}

void KeyOff(Ym3812& chip, int channel, uint16_t fnumber, int block) {
  chip.Write(static_cast<uint8_t>(0xB0 + channel),
             static_cast<uint8_t>((block << 2) | (fnumber >> 8)));
}

std::vector<int16_t> Render(Ym3812& chip, size_t count) {
  std::vector<int16_t> out(count);
  chip.GenerateAccumulator(out.data(), out.size());
  return out;
}

void DrainBus(Ym3812& chip) {
  int16_t sample = 0;
  while (chip.pending_write_count() > 0) chip.GenerateAccumulator(&sample, 1);
  // Runs even if the queue was already empty, so a call advances the chip by at least one sample.
  chip.GenerateAccumulator(&sample, 1);
}

}  // namespace wavelorn::opl2::testing
