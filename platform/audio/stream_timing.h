#pragma once
// Where in the sound stream a register write goes. A write made at stream time t is
// heard at t plus a fixed latency, so the stream keeps the spacing the program gave its
// writes. Rows are written on the PC timer's ticks, but the main thread notices a tick
// a little late (it sleeps, or is busy drawing); writes made shortly after a tick are
// therefore placed on the tick itself, which takes that lateness out of the sound.

#include <cstdint>

namespace wavelorn::platform::audio {

struct StreamTiming {
  double device_rate_hz = 48000;
  // From a timer tick to the sound of the writes made on it.
  double latency_s = 0.020;
  // Writes made up to this long after a tick count as made on the tick; later ones are
  // placed this much earlier than they were made, never before their tick.
  double grid_window_s = 0;

  // The chip sample a write goes in before, for a write made at stream time stream_s,
  // when the time of day was time_of_day_s.
  uint64_t DueChipSample(double stream_s, double time_of_day_s) const;
};

// The timing for a device that asks for buffer_frames at a time. A write must reach the
// audio thread before the chip has run past its sample: the chip runs up to two device
// buffers (two callbacks may come back to back) and the resampler's lookahead ahead of
// the clock. The grid window is what the wanted latency leaves beyond that lead; a
// device with buffers too large for the wanted latency gets the lead as its latency and
// no window.
StreamTiming ChooseStreamTiming(double device_rate_hz, int buffer_frames, double wanted_latency_s);

// The device buffer to ask for when writes are to be heard wanted_latency_s after their
// tick: the largest that still leaves a grid window of a few milliseconds, so a longer
// latency buys the audio thread more room against being kept waiting. At least 128
// frames, however short the latency.
int DeviceBufferFramesFor(double device_rate_hz, double wanted_latency_s);

}  // namespace wavelorn::platform::audio
