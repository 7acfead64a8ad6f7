// The free-running counters over many samples at once: envelope counter, LFOs and
// timers, advanced exactly as sample after sample would advance them. The sample loop
// and the silent shortcut both move them a run at a time.

#include <algorithm>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

// Timer 1 counts in the samples n with n mod 4 = 2, timer 2 in those with n mod 16 = 10:
// where n + 6 is a multiple of the period.
constexpr uint64_t kTimerPhase = 6;

// Ticks of a timer that ticks every `period` samples, in the `count` samples from
// sample_count on, none before the timer's first counting sample.
uint64_t TimerTicks(const Timer& timer, uint64_t sample_count, uint64_t count, uint64_t period) {
  const uint64_t end = sample_count + count;
  const uint64_t begin = std::max(sample_count, timer.counts_from);
  if (begin >= end) return 0;
  return (end + kTimerPhase - 1) / period - (begin + kTimerPhase - 1) / period;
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
  const uint64_t begin = std::max(chip.sample_count, chip.timer1.counts_from);
  const uint64_t first_tick = begin + (4 - (begin + kTimerPhase) % 4) % 4;
  return first_tick - chip.sample_count + 1 + 4 * (ticks - 1);
}

void StartCsmPulse(ChipState& chip) {
  if (CsmPulsesDue(chip) && SamplesToTimer1Overflow(chip) == 1) chip.csm_key = 1;
}

void AdvanceCounters(ChipState& chip, size_t count) {
  if (count == 0) return;
  chip.eg.Advance(count);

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

  AdvanceTimer(chip.timer1, TimerTicks(chip.timer1, chip.sample_count, count, 4));
  AdvanceTimer(chip.timer2, TimerTicks(chip.timer2, chip.sample_count, count, 16));
  chip.sample_count += count;
  // A key pulse lasts its one sample, the first of a run.
  chip.csm_key = 0;
}

}  // namespace wavelorn::opl2::detail
