#include "platform/audio/live_opl_port.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/chip_feed.h"
#include "platform/audio/live_sound.h"
#include "platform/audio/resampler.h"
#include "platform/audio/stream_timing.h"
#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {
namespace {

constexpr double kTickS = 1.0 / kTimerTicksPerSecond;
// A time of day on the tick grid, so that stream time k * kTickS is a tick.
const double kOriginOnTick = QuantiseToTicks(9 * 3600.0) + kTickS;

uint64_t ChipSampleAt(double seconds) {
  return static_cast<uint64_t>(std::llround(seconds * opl2::kSampleRateHz));
}

TEST(StreamTiming, LeavesWhatTheDeviceBuffersDoNotNeedAsTheGridWindow) {
  const StreamTiming small = ChooseStreamTiming(48000, 256, 0.022);
  EXPECT_DOUBLE_EQ(small.latency_s, 0.022);
  EXPECT_NEAR(small.grid_window_s, 0.022 - 2 * 256 / 48000.0 - ResamplerLookaheadS(48000) - 0.001,
              1e-12);

  const StreamTiming large = ChooseStreamTiming(44100, 2048, 0.022);
  EXPECT_NEAR(large.latency_s, 2 * 2048 / 44100.0 + ResamplerLookaheadS(44100) + 0.001, 1e-12);
  EXPECT_EQ(large.grid_window_s, 0.0);
}

// The default: heard 20 ms after the tick, with 256-frame device buffers and a window of
// more than 5 ms for the main thread's lateness.
TEST(StreamTiming, TheDefaultLatencyKeepsShortBuffersAndAWideWindow) {
  const double latency_s = kDefaultAudioLatencyMs / 1000.0;
  const int frames = DeviceBufferFramesFor(48000, latency_s);
  EXPECT_EQ(frames, 256);
  const StreamTiming timing = ChooseStreamTiming(48000, frames, latency_s);
  EXPECT_DOUBLE_EQ(timing.latency_s, 0.020);
  EXPECT_GT(timing.grid_window_s, 0.005);
}

// A longer latency buys larger device buffers, as long as a window of 4 ms is left.
TEST(StreamTiming, ALongerLatencyTakesLargerDeviceBuffers) {
  const struct {
    int latency_ms;
    int frames;
  } cases[] = {{10, 128}, {15, 128}, {20, 256}, {30, 512}, {60, 1024}, {100, 2048}, {250, 4096}};
  for (const auto& c : cases) {
    const double latency_s = c.latency_ms / 1000.0;
    const int frames = DeviceBufferFramesFor(48000, latency_s);
    EXPECT_EQ(frames, c.frames) << c.latency_ms << " ms";
    if (frames > 128) {
      EXPECT_GE(ChooseStreamTiming(48000, frames, latency_s).grid_window_s, 0.004)
          << c.latency_ms << " ms";
    }
  }
}

struct PlacementCase {
  const char* what;
  double after_tick_s;  // when the write is made
  double placed_after_tick_s;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

class PlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, WritesSoonAfterATickArePlacedOnIt) {
  StreamTiming timing;
  timing.latency_s = 0.020;
  timing.grid_window_s = 0.004;
  const PlacementCase param = GetParam();
  const double tick_s = 40 * kTickS;
  const double made_s = tick_s + param.after_tick_s;
  EXPECT_EQ(timing.DueChipSample(made_s, std::fmod(kOriginOnTick + made_s, kSecondsPerDay)),
            ChipSampleAt(tick_s + param.placed_after_tick_s + timing.latency_s));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlacementTest,
                         testing::Values(PlacementCase{"on the tick", 0, 0},
                                         PlacementCase{"1 ms late", 0.001, 0},
                                         PlacementCase{"at the window's end", 0.004, 0},
                                         PlacementCase{"past the window", 0.010, 0.006},
                                         PlacementCase{"just before the next tick", kTickS - 1e-4,
                                                       kTickS - 1e-4 - 0.004}),
                         [](const testing::TestParamInfo<PlacementCase>& case_info) {
                           std::string name = case_info.param.what;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A port on a stream that stands still at a time the test sets.
struct PortRig {
  int64_t now_ns = 0;
  StreamPosition position{StreamSnapshot{0, 0, 0}};
  StreamClock clock{&position, 48000, kOriginOnTick, [this] { return now_ns; }};
  StreamTiming timing = ChooseStreamTiming(48000, 256, 0.022);
  WriteQueue queue;
  LiveOplPort port{clock, timing, &queue};

  // Stream time t: as if a callback had just asked for the block starting there.
  void SetStreamTime(double t_s) {
    now_ns = static_cast<int64_t>(t_s * 1e9);
    position.Publish(StreamSnapshot{static_cast<uint64_t>(std::llround(t_s * 48000)), 0, now_ns});
  }
};

struct Drained {
  std::vector<uint8_t> values;
  void Write(uint8_t, uint8_t value) { values.push_back(value); }
  void Generate(int16_t*, size_t) {}
};

// A flood of writes far bigger than the ring, made while the audio thread is slow to
// take them, must still reach the chip whole and in order.
TEST(LiveOplPort, HandsOverAFloodOfWritesWholeAndInOrder) {
  PortRig rig;
  ChipFeed feed(rig.queue);
  Drained chip;
  std::vector<int16_t> samples(64);
  const int kWrites = 3 * static_cast<int>(rig.queue.capacity()) + 17;
  for (int i = 0; i < kWrites; ++i) {
    rig.port.WriteRegister(0x40, static_cast<uint8_t>(i));
    if (i % 1000 == 999) feed.Generate(chip, samples.data(), 1);
  }
  // The audio thread catches up; what waited beside the ring follows on later port use.
  while (chip.values.size() < static_cast<size_t>(kWrites)) {
    const size_t before = chip.values.size();
    feed.Generate(chip, samples.data(), samples.size());
    rig.port.ReadStatus();
    if (chip.values.size() == before && rig.queue.Front() == nullptr) break;
  }
  ASSERT_EQ(chip.values.size(), static_cast<size_t>(kWrites));
  for (int i = 0; i < kWrites; ++i) ASSERT_EQ(chip.values[i], static_cast<uint8_t>(i)) << i;
}

TEST(LiveOplPort, StampsWritesWithTheStreamClock) {
  PortRig rig;
  rig.SetStreamTime(40 * kTickS + 0.001);  // 1 ms after a tick: placed on it
  rig.port.WriteRegister(0xB0, 0x31);
  rig.SetStreamTime(40 * kTickS + 0.030);  // well past the window
  rig.port.WriteRegister(0xB0, 0x11);
  const TimedWrite on_tick = *rig.queue.Front();
  rig.queue.Pop();
  const TimedWrite later = *rig.queue.Front();
  // Within a sample: the rig's stream time moves in whole device frames.
  EXPECT_NEAR(static_cast<double>(on_tick.due_sample),
              static_cast<double>(ChipSampleAt(40 * kTickS + rig.timing.latency_s)), 1.0);
  EXPECT_NEAR(static_cast<double>(later.due_sample),
              static_cast<double>(ChipSampleAt(40 * kTickS + 0.030 - rig.timing.grid_window_s +
                                               rig.timing.latency_s)),
              1.0);
}

// The AdLib detection that DOS programs run: timers stopped read clear, timer 1 with
// preset 0xFF overflows within 80 microseconds.
TEST(LiveOplPort, StatusPortAnswersLikeTheChipsTimers) {
  PortRig rig;
  rig.SetStreamTime(1.0);
  EXPECT_EQ(rig.port.ReadStatus(), 0x06);
  rig.port.WriteRegister(0x04, 0x60);
  rig.port.WriteRegister(0x04, 0x80);
  EXPECT_EQ(rig.port.ReadStatus() & 0xE0, 0x00);
  rig.port.WriteRegister(0x02, 0xFF);
  rig.port.WriteRegister(0x04, 0x21);  // start timer 1, mask timer 2
  rig.SetStreamTime(1.0 + 40e-6);
  EXPECT_EQ(rig.port.ReadStatus() & 0xE0, 0x00) << "overflowed too soon";
  rig.SetStreamTime(1.0 + 81e-6);
  EXPECT_EQ(rig.port.ReadStatus() & 0xE0, 0xC0);
  rig.port.WriteRegister(0x04, 0x00);  // stopped, the flag stays until cleared
  rig.SetStreamTime(1.5);
  EXPECT_EQ(rig.port.ReadStatus() & 0xE0, 0xC0);
  rig.port.WriteRegister(0x04, 0x80);
  EXPECT_EQ(rig.port.ReadStatus(), 0x06);
  rig.port.WriteRegister(0x04, 0x41);  // running but masked: held clear
  rig.SetStreamTime(2.0);
  EXPECT_EQ(rig.port.ReadStatus(), 0x06);
}

TEST(LiveOplPort, WithoutASoundDeviceDropsWritesButStillAnswers) {
  int64_t now_ns = 0;
  StreamClock clock(nullptr, 48000, 3600, [&] { return now_ns; });
  LiveOplPort port(clock, ChooseStreamTiming(48000, 256, 0.022), nullptr);
  port.WriteRegister(0x03, 0x00);
  port.WriteRegister(0x04, 0x42);  // start timer 2, mask timer 1
  now_ns = 100'000'000;
  EXPECT_EQ(port.ReadStatus(), 0x06 | 0xA0);
}

}  // namespace
}  // namespace wavelorn::platform::audio
