#include "platform/audio/stream_timing.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/resampler.h"
#include "platform/clock.h"
#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {

namespace {
// Room for the rounding of times and for a callback that comes a little early.
constexpr double kLeadMarginS = 0.001;
// The main thread wakes for a tick within a millisecond or two; a window of this much
// keeps its rows on the tick.
constexpr double kLeastGridWindowS = 0.004;
constexpr int kFewestBufferFrames = 128;
constexpr int kMostBufferFrames = 4096;

double LeadS(double device_rate_hz, int buffer_frames, double lookahead_s) {
  return 2.0 * buffer_frames / device_rate_hz + lookahead_s + kLeadMarginS;
}
}  // namespace

uint64_t StreamTiming::DueChipSample(double stream_s, double time_of_day_s) const {
  const double since_tick_s = time_of_day_s - QuantiseToTicks(time_of_day_s);
  const double placed_s = stream_s - std::min(since_tick_s, grid_window_s);
  const double due_s = std::max(placed_s + latency_s, 0.0);
  return static_cast<uint64_t>(std::llround(due_s * opl2::kSampleRateHz));
}

StreamTiming ChooseStreamTiming(double device_rate_hz, int buffer_frames, double wanted_latency_s) {
  const double lead_s = LeadS(device_rate_hz, buffer_frames, ResamplerLookaheadS(device_rate_hz));
  StreamTiming timing;
  timing.device_rate_hz = device_rate_hz;
  timing.latency_s = std::max(wanted_latency_s, lead_s);
  timing.grid_window_s = timing.latency_s - lead_s;
  return timing;
}

int DeviceBufferFramesFor(double device_rate_hz, double wanted_latency_s) {
  const double lookahead_s = ResamplerLookaheadS(device_rate_hz);
  int frames = kFewestBufferFrames;
  while (frames < kMostBufferFrames &&
         LeadS(device_rate_hz, 2 * frames, lookahead_s) + kLeastGridWindowS <= wanted_latency_s) {
    frames *= 2;
  }
  return frames;
}

}  // namespace wavelorn::platform::audio
