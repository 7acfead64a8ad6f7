#include "platform/opl2/ym3812.h"

#include <bit>
#include <cassert>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2 {

int16_t DacOutput(int16_t accumulator) {
  const int32_t value = accumulator;
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? ~value : value);
  // Exponent 1 below 512, then one more per bit up to 7.
  const int exponent = magnitude < 512 ? 1 : std::bit_width(magnitude) - 8;
  const int lost_bits = exponent - 1;
  return static_cast<int16_t>((value >> lost_bits) * (1 << lost_bits));
}

Ym3812::Ym3812(ChipOptions options) : state_(std::make_unique<detail::ChipState>()) {
  state_->options = options;
  state_->tables = &detail::GetTables();
  Reset();
}

Ym3812::~Ym3812() = default;

void Ym3812::Reset() { detail::ResetState(*state_); }

void Ym3812::Write(uint8_t reg, uint8_t value) { state_->bus.Push(state_->sample_count, reg, value); }

uint8_t Ym3812::ReadStatus() const {
  const detail::ChipState& chip = *state_;
  uint8_t status = 0x06;  // the YM3812's idle low bits
  if (chip.timer1.flag) status |= 0x40;
  if (chip.timer2.flag) status |= 0x20;
  if (chip.timer1.flag || chip.timer2.flag) status |= 0x80;
  return status;
}

int16_t Ym3812::NextSample() {
  detail::ChipState& chip = *state_;
  if (chip.has_late_write) {
    detail::ApplyWrite(chip, chip.late_write.reg, chip.late_write.value, detail::WritePart::kLate);
    chip.has_late_write = false;
  }
  // The bus spaces writes by more than a sample, so at most one arrives per sample.
  if (!chip.bus.empty() && chip.bus.front().sample <= chip.sample_count) {
    const detail::PendingWrite write = chip.bus.front();
    chip.bus.PopFront();
    assert(chip.bus.empty() || chip.bus.front().sample > chip.sample_count);
    if (detail::ApplyWrite(chip, write.reg, write.value, detail::WritePart::kEarly)) {
      chip.late_write = write;
      chip.has_late_write = true;
    }
  }
  return detail::RenderSample(chip);
}

void Ym3812::Generate(int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = DacOutput(NextSample());
}

void Ym3812::GenerateAccumulator(int16_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = NextSample();
}

uint64_t Ym3812::sample_count() const { return state_->sample_count; }

size_t Ym3812::pending_write_count() const { return state_->bus.size(); }

}  // namespace wavelorn::opl2
