// The free-running counters over many samples at once: envelope counter, LFOs and
// timers, advanced exactly as sample after sample would advance them. The sample loop
// and the silent shortcut both move them a run at a time.

#include <algorithm>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

// Ticks of a timer that ticks every `period` samples, in the `count` samples after
// sample_count: the timers tick where sample_count + 5, after the sample, is a multiple.
uint64_t TimerTicks(uint64_t sample_count, uint64_t count, uint64_t period) {
  return (sample_count + count + 5) / period - (sample_count + 5) / period;
}

// A running timer `ticks` ticks on; returns whether it overflowed.
bool AdvanceTimer(Timer& timer, uint64_t ticks) {
  if (!timer.running || ticks == 0) return false;
  const uint64_t to_overflow = 256u - timer.count;
  if (ticks < to_overflow) {
    timer.count = static_cast<uint8_t>(timer.count + ticks);
    return false;
  }
  if (!timer.masked) timer.flag = true;
  const uint64_t period = 256u - timer.preset;
  timer.count = static_cast<uint8_t>(timer.preset + (ticks - to_overflow) % period);
  return true;
}

}  // namespace

uint64_t SamplesToTimer1Overflow(const ChipState& chip) {
  const uint64_t ticks = 256u - chip.timer1.count;
  const uint64_t first_tick = 4 - (chip.sample_count + 5) % 4;  // samples to the next tick
  return first_tick + 4 * (ticks - 1);
}

void AdvanceCounters(ChipState& chip, size_t count) {
  if (count == 0) return;
  // The envelope counter moves on the samples that start at parity 1: every other one.
  EnvelopeCounter& eg = chip.eg;
  const uint32_t moves = static_cast<uint32_t>(eg.parity ? (count + 1) / 2 : count / 2);
  if (moves > 0) {
    eg.Step(moves - 1);
    eg.Latch();
    eg.Step(1);
  }
  eg.parity ^= static_cast<uint32_t>(count & 1);

  const uint64_t tremolo = chip.tremolo_sub + count;
  chip.tremolo_sub = static_cast<uint32_t>(tremolo % 64);
  if (tremolo >= 64) {
    chip.tremolo_position = static_cast<uint32_t>((chip.tremolo_position + tremolo / 64) % 210);
    UpdateTremolo(chip);
  }
  const uint32_t lagging_position = VibratoPosition(chip, kLaggingSlot);
  chip.vibrato_counter = static_cast<uint32_t>((chip.vibrato_counter + count) & 8191);
  const uint32_t vibrato_position = chip.vibrato_counter >> 10;
  if (vibrato_position != chip.vibrato_position) {
    chip.vibrato_position = vibrato_position;
    for (int i = 0; i < kSlotCount; ++i) {
      if (chip.slots[i].vibrato && i != kLaggingSlot) UpdateIncrement(chip, i);
    }
  }
  if (VibratoPosition(chip, kLaggingSlot) != lagging_position && chip.slots[kLaggingSlot].vibrato) {
    UpdateIncrement(chip, kLaggingSlot);
  }

  const bool timer1_overflow = AdvanceTimer(chip.timer1, TimerTicks(chip.sample_count, count, 4));
  AdvanceTimer(chip.timer2, TimerTicks(chip.sample_count, count, 16));
  chip.sample_count += count;
  // A CSM key pulse follows only an overflow in the last of these samples: runs end there.
  chip.csm_key = timer1_overflow && chip.csm ? 1 : 0;
}

}  // namespace wavelorn::opl2::detail
