#pragma once

namespace wavelorn::platform {

// The PC timer ticks 1193182 / 65536 times a second (about 18.2 Hz). Playback timing
// depends on this coarse grain, so every clock keeps it.
inline constexpr double kTimerTicksPerSecond = 1193182.0 / 65536.0;
inline constexpr double kSecondsPerDay = 86400.0;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since midnight at the timer's resolution: always a whole number of ticks.
  // Restarts at 0 at midnight.
  virtual double TimeOfDaySeconds() = 0;
  // The same time of day without the quantisation, for working out how long to sleep
  // until the next tick.
  virtual double PreciseTimeOfDaySeconds() = 0;
};

// Rounds a precise time of day down onto the tick grid.
double QuantiseToTicks(double seconds);

}  // namespace wavelorn::platform
