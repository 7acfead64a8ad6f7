/*
 * Works out timer overflows from the times of writes instead of counting ticks. Write folds
 * overflows so far into each flag before changing settings; Read adds later ones without storing
 * them. Times must not go backwards.
 */
#include "platform/audio/opl_timer_status.h"

#include <cmath>

#include "platform/opl_registers.h"

namespace wavelorn::platform::audio {

namespace {
constexpr uint8_t kIdleBits = 0x06;
constexpr uint8_t kIrq = 0x80;
// In the status byte, and the mask bits of the timer control register.
constexpr uint8_t kFlagBits[2] = {0x40, 0x20};
constexpr uint8_t kStartBits[2] = {0x01, 0x02};
}  // namespace

bool OplTimerStatus::Timer::OverflowedBy(double time_s) const {
  // An overflow exactly at watch_from_s was counted by Settle, so the next is sought: started at 0
  // with an 80 us period, watched from 80 us, floor(1) + 1 gives 160 us.
  if (!running || masked || time_s <= watch_from_s) return false;
  // The first overflow after watch_from_s.
  const double overflow_s =
      started_s + (std::floor((watch_from_s - started_s) / period_s) + 1) * period_s;
  return overflow_s <= time_s;
}

void OplTimerStatus::Timer::Settle(double time_s) {
  flag = flag || OverflowedBy(time_s);
  watch_from_s = time_s;
}

void OplTimerStatus::Write(uint8_t reg, uint8_t value, double time_s) {
  if (reg == opl::kTimer1Register || reg == opl::kTimer2Register) {
    timers_[reg - opl::kTimer1Register].preset = value;
    return;
  }
  if (reg != opl::kTimerControlRegister) return;
  // Past time must be judged by the old mask, run state and period, so this precedes every change.
  for (Timer& timer : timers_) timer.Settle(time_s);
  if (value & kIrq) {
    for (Timer& timer : timers_) timer.flag = false;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    Timer& timer = timers_[i];
    timer.masked = (value & kFlagBits[i]) != 0;
    if (timer.masked) timer.flag = false;
    const bool start = (value & kStartBits[i]) != 0;
    if (start && !timer.running) {
      timer.started_s = time_s;
      timer.period_s = (256 - timer.preset) * timer.count_s;
    }
    timer.running = start;
  }
}

uint8_t OplTimerStatus::Read(double time_s) const {
  uint8_t status = kIdleBits;
  for (int i = 0; i < 2; ++i) {
    if (timers_[i].flag || timers_[i].OverflowedBy(time_s)) status |= kFlagBits[i] | kIrq;
  }
  return status;
}

}  // namespace wavelorn::platform::audio
