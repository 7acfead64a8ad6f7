#pragma once
// The clock the playback engine reads while sound plays. Its time is the sound stream's
// own position (device frames handed out, interpolated on the steady clock between two
// callbacks), so rows and sound cannot drift apart however the sound card's crystal
// differs from the host's. Main thread only.

#include <cstdint>
#include <functional>

#include "platform/audio/stream_position.h"
#include "platform/clock.h"

namespace wavelorn::platform::audio {

// Steady-clock nanoseconds; tests pass a time they move themselves.
using SteadyNanoseconds = std::function<int64_t()>;
int64_t SystemSteadyNanoseconds();

// The host's local time of day now, as seconds since midnight.
double LocalTimeOfDaySeconds();

class StreamClock : public Clock {
 public:
  // Follows the stream that `position` describes, which plays device_rate_hz frames a
  // second. With no position it runs on the steady clock alone, as when there is no
  // sound device. Time of day starts at origin_time_of_day_s.
  StreamClock(const StreamPosition* position, double device_rate_hz, double origin_time_of_day_s,
              SteadyNanoseconds now);

  double TimeOfDaySeconds() override;
  double PreciseTimeOfDaySeconds() override;

  // Seconds since the stream began: never goes backwards, never wraps. Between two
  // callbacks it moves with the steady clock from the time the last block was due; it
  // waits for a callback more than a block late, and so never runs more than a block
  // ahead of the sound rendered.
  double StreamSeconds();
  // The time of day at a given stream time, wrapping at midnight as the PC's does.
  double TimeOfDayAt(double stream_s) const;

  // The stream has stopped for good (the device is closed): carry on from here on the
  // steady clock.
  void DetachFromStream();

 private:
  const StreamPosition* position_;
  double device_rate_hz_;
  double origin_time_of_day_s_;
  SteadyNanoseconds now_;
  StreamSnapshot snapshot_;  // the latest consistent reading of position_
  double last_stream_s_ = 0;
  // On the steady clock: stream time steady_base_stream_s_ at steady_base_ns_.
  int64_t steady_base_ns_ = 0;
  double steady_base_stream_s_ = 0;
};

}  // namespace wavelorn::platform::audio
