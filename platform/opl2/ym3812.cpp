/*
 * Turns timed register writes and sample requests into calls on the chip state. A write is only
 * queued with the current sample count; rendering applies it once its sample is reached, then
 * renders in runs that end where the next change lands. Timer flags therefore move only as samples
 * are pulled.
 */
#include "platform/opl2/ym3812.h"

#include <cassert>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2 {

Ym3812::Ym3812(ChipOptions options) : state_(std::make_unique<detail::ChipState>()) {
  state_->options = options;
  state_->tables = &detail::GetTables();
  Reset();
}

// Defined here because the header only forward-declares ChipState, and unique_ptr needs the
// complete type to delete it.
Ym3812::~Ym3812() = default;

void Ym3812::Reset() { detail::ResetState(*state_); }

void Ym3812::Write(uint8_t reg, uint8_t value) {
  state_->bus.Push(state_->sample_count, reg, value);
}

uint8_t Ym3812::ReadStatus() const {
  const detail::ChipState& chip = *state_;
  uint8_t status = 0x06;  // the YM3812's idle low bits
  if (chip.timer1.flag) status |= 0x40;
  if (chip.timer2.flag) status |= 0x20;
  // The top bit is the OR of both flags, so timer 1 alone reads 0xC6.
  if (chip.timer1.flag || chip.timer2.flag) status |= 0x80;
  return status;
}

void Ym3812::Render(int16_t* out, size_t count, bool dac) {
  detail::ChipState& chip = *state_;
  auto& parts = chip.late_parts;
  while (count > 0) {
    // The late parts due now, of the older writes first.
    size_t kept = 0;
    for (size_t i = 0; i < chip.late_part_count; ++i) {
      const detail::LatePart part = parts[i];
      if (part.sample <= chip.sample_count) {
        detail::ApplyWrite(chip, part.reg, part.value, part.stage);
      } else {
        // Compacts in place and keeps the order; kept never passes i, so no unread part is
        // overwritten.
        parts[kept++] = part;
      }
    }
    chip.late_part_count = kept;
    // The bus spaces writes by more than a sample, so at most one arrives per sample.
    if (!chip.bus.empty() && chip.bus.front().sample <= chip.sample_count) {
      const detail::PendingWrite write = chip.bus.front();
      chip.bus.PopFront();
      assert(chip.bus.empty() || chip.bus.front().sample > chip.sample_count);
      const uint8_t stages = detail::ApplyWrite(chip, write.reg, write.value, 0);
      for (uint8_t stage = 1; stage <= 2; ++stage) {
        if (stages & (1u << stage)) {
          assert(chip.late_part_count < parts.size());
          parts[chip.late_part_count++] =
              detail::LatePart{chip.sample_count + stage, write.reg, write.value, stage};
        }
      }
    }
    // Render up to the next sample at which a write (or a late part) lands.
    size_t run = count;
    // With 500 samples asked at sample 40 and a write due at 100 that has both late stages, the
    // runs are 60, 1, 1 and 438.
    if (chip.late_part_count > 0) {
      run = 1;
    } else if (!chip.bus.empty()) {
      // At least 1, since a due write was popped above; a run of 0 would never end the loop.
      const uint64_t until = chip.bus.front().sample - chip.sample_count;
      if (until < run) run = static_cast<size_t>(until);
    }
    detail::RenderSamples(chip, out, run, dac);
    out += run;
    count -= run;
  }
}

void Ym3812::Generate(int16_t* out, size_t count) { Render(out, count, true); }

void Ym3812::GenerateAccumulator(int16_t* out, size_t count) { Render(out, count, false); }

uint64_t Ym3812::sample_count() const { return state_->sample_count; }

// A write leaves this count once its first stage is applied, even if late parts still wait.
size_t Ym3812::pending_write_count() const { return state_->bus.size(); }

const detail::ChipState& detail::StateOf(const Ym3812& chip) { return *chip.state_; }

}  // namespace wavelorn::opl2
