#include "platform/audio/stream_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/audio/stream_position.h"

namespace wavelorn::platform::audio {
namespace {

constexpr double kRateHz = 48000;
constexpr uint64_t kBlockFrames = 256;

// A sound card as the clock sees it: blocks asked for at steady times the test sets.
struct SimulatedStream {
  int64_t now_ns = 5'000'000'000;
  StreamPosition position{StreamSnapshot{0, 0, now_ns}};
  uint64_t frames = 0;
  StreamClock clock;

  explicit SimulatedStream(double origin_time_of_day_s)
      : clock(&position, kRateHz, origin_time_of_day_s, [this] { return now_ns; }) {}

  void Callback(uint64_t block_frames = kBlockFrames) {
    position.Publish(StreamSnapshot{frames, block_frames, now_ns});
    frames += block_frames;
  }
};

// A small fixed-seed generator: the same "random" jitter on every run.
struct Lcg {
  uint64_t state = 12345;
  double Unit() {  // in [0, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// The card's crystal runs 300 ppm fast against the host, its callbacks come with
// jitter and now and then two at once. Over three simulated hours the clock must stay
// with the stream, not with the host, and never step back.
TEST(StreamClock, StaysWithTheStreamAndNeverGoesBackOverALongRun) {
  SimulatedStream stream(10 * 3600.0);
  Lcg random;
  const double block_s = kBlockFrames / kRateHz;
  const double card_block_ns = block_s * 1e9 / 1.0003;
  double card_time_ns = static_cast<double>(stream.now_ns);
  double previous_s = 0;
  double largest_gap_s = 0;
  const int blocks = static_cast<int>(3 * 3600 / block_s);
  for (int block = 0; block < blocks; ++block) {
    card_time_ns += card_block_ns;
    // Up to 2 ms late, and every 50th block straight after the one before.
    const double jitter_ns = (block % 50 == 0) ? -card_block_ns : random.Unit() * 2e6;
    stream.now_ns = std::max(stream.now_ns, static_cast<int64_t>(card_time_ns + jitter_ns));
    stream.Callback();
    for (int read = 0; read < 3; ++read) {
      stream.now_ns += static_cast<int64_t>(random.Unit() * 3e6);
      const double now_s = stream.clock.StreamSeconds();
      ASSERT_GE(now_s, previous_s) << "block " << block;
      previous_s = now_s;
      // Never more than a block beyond the sound rendered.
      const double rendered_s = static_cast<double>(stream.frames) / kRateHz;
      ASSERT_LE(now_s, rendered_s + block_s + 1e-9);
      largest_gap_s = std::max(largest_gap_s, rendered_s - now_s);
    }
  }
  // The host's clock has drifted by seconds; the stream clock not by one block.
  const double host_elapsed_s = static_cast<double>(stream.now_ns - 5'000'000'000) * 1e-9;
  EXPECT_GT(std::abs(host_elapsed_s - previous_s), 3.0);
  EXPECT_LE(largest_gap_s, block_s + 1e-9);
  EXPECT_GT(largest_gap_s, 0.0);
}

TEST(StreamClock, WrapsAtMidnightOnTheTickGrid) {
  SimulatedStream stream(kSecondsPerDay - 0.1);
  const double block_s = kBlockFrames / kRateHz;
  double before_midnight = 0;
  double after_midnight = -1;
  for (int block = 0; block < 40; ++block) {  // about 0.21 s
    stream.Callback();
    stream.now_ns += static_cast<int64_t>(block_s * 1e9);
    const double tod = stream.clock.PreciseTimeOfDaySeconds();
    const double ticks = stream.clock.TimeOfDaySeconds() * kTimerTicksPerSecond;
    EXPECT_NEAR(ticks, std::round(ticks), 1e-6) << "off the tick grid at " << tod;
    EXPECT_LT(tod, kSecondsPerDay);
    if (tod > 1000) before_midnight = tod;
    if (tod < 1000) after_midnight = tod;
  }
  EXPECT_GT(before_midnight, kSecondsPerDay - 0.1);
  EXPECT_NEAR(after_midnight, 40 * block_s - 0.1, 1e-6);
  EXPECT_LT(stream.clock.TimeOfDaySeconds(), 0.2);
}

TEST(StreamClock, WithoutAStreamRunsOnTheSteadyClockAndCarriesOnWhenTheStreamStops) {
  int64_t now_ns = 1'000'000'000;
  StreamClock free_running(nullptr, kRateHz, 3600.0, [&] { return now_ns; });
  now_ns += 250'000'000;
  EXPECT_NEAR(free_running.PreciseTimeOfDaySeconds(), 3600.25, 1e-9);

  SimulatedStream stream(3600.0);
  for (int block = 0; block < 10; ++block) {
    stream.Callback();
    stream.now_ns += 12'000'000;  // callbacks more than a block late: the clock waits
  }
  const double at_close_s = stream.clock.StreamSeconds();
  EXPECT_NEAR(at_close_s, 11 * kBlockFrames / kRateHz, 1e-9);
  stream.clock.DetachFromStream();
  stream.now_ns += 100'000'000;
  EXPECT_NEAR(stream.clock.StreamSeconds(), at_close_s + 0.1, 1e-9);
}

}  // namespace
}  // namespace wavelorn::platform::audio
