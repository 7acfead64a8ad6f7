/*
 * Turns the stream's published position into a time that never runs backwards, and that into a
 * time of day. StreamSeconds does the work for the other readings and updates the stored snapshot
 * and maximum. The wall clock is read only in LocalTimeOfDaySeconds; after that the day advances
 * with stream time.
 */
#include "platform/audio/stream_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

namespace wavelorn::platform::audio {

int64_t SystemSteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double LocalTimeOfDaySeconds() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same instant as the whole seconds, so the two parts cannot straddle a second.
  const auto fraction = now - std::chrono::system_clock::from_time_t(seconds);
  std::tm local{};
  localtime_r(&seconds, &local);
  const double whole_s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const double fraction_s = std::chrono::duration<double>(fraction).count();
  // A leap second reads as 23:59:60; keep the time of day inside the day.
  return std::clamp(whole_s + fraction_s, 0.0, std::nextafter(kSecondsPerDay, 0.0));
}

StreamClock::StreamClock(const StreamPosition* position, double device_rate_hz,
                         double origin_time_of_day_s, SteadyNanoseconds now)
    : position_(position),
      device_rate_hz_(device_rate_hz),
      origin_time_of_day_s_(origin_time_of_day_s),
      now_(std::move(now)),
      steady_base_ns_(now_()) {
  if (position_ != nullptr) {
    if (auto snapshot = position_->TryRead()) snapshot_ = *snapshot;
  }
}

double StreamClock::TimeOfDaySeconds() { return QuantiseToTicks(PreciseTimeOfDaySeconds()); }

double StreamClock::PreciseTimeOfDaySeconds() { return TimeOfDayAt(StreamSeconds()); }

double StreamClock::StreamSeconds() {
  const int64_t now_ns = now_();
  double stream_s = 0;
  if (position_ != nullptr) {
    // When no consistent reading is to be had, the previous snapshot stays in use and time still
    // advances from it.
    if (auto snapshot = position_->TryRead()) snapshot_ = *snapshot;
    const double block_s = static_cast<double>(snapshot_.block_frames) / device_rate_hz_;
    const double since_due_s = static_cast<double>(now_ns - snapshot_.steady_ns) * 1e-9;
    // With 480-frame blocks at 48000 Hz and 4800 frames before the block, 5 ms after it was due
    // gives 0.105 s, and from 20 ms on the time waits at 0.120 s. A block of 0 frames holds it
    // still.
    stream_s = static_cast<double>(snapshot_.frames_before_block) / device_rate_hz_ +
               std::clamp(since_due_s, 0.0, 2 * block_s);
  } else {
    stream_s = steady_base_stream_s_ + static_cast<double>(now_ns - steady_base_ns_) * 1e-9;
  }
  // A new block may place the stream slightly behind what was interpolated; the time then holds
  // until the stream catches up.
  last_stream_s_ = std::max(last_stream_s_, stream_s);
  return last_stream_s_;
}

double StreamClock::TimeOfDayAt(double stream_s) const {
  // An origin of 86390 s and 20 s of stream give 10 s past midnight.
  return std::fmod(origin_time_of_day_s_ + stream_s, kSecondsPerDay);
}

void StreamClock::DetachFromStream() {
  // Must come before position_ is cleared, or StreamSeconds would use the old steady base instead
  // of the stream.
  steady_base_stream_s_ = StreamSeconds();
  steady_base_ns_ = now_();
  position_ = nullptr;
}

}  // namespace wavelorn::platform::audio
