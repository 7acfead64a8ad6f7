#include "platform/audio/stream_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/live_opl_port.h"
#include "platform/audio/live_sound.h"
#include "platform/audio/stream_clock.h"
#include "platform/audio/stream_timing.h"

namespace wavelorn::platform::audio {
namespace {

constexpr double kRateHz = 48000;
constexpr size_t kBlockFrames = 256;
const int64_t kOriginTick = static_cast<int64_t>(9 * 3600.0 * kTimerTicksPerSecond);
const double kOriginOnTick = static_cast<double>(kOriginTick) / kTimerTicksPerSecond;

// A fixed-seed generator for jitter that is the same on every run.
struct Lcg {
  uint64_t state = 99;
  double Unit() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// The live sound without a device: the test plays the sound card (asking for blocks at
// steady times it sets) and the main thread (writing registers at the clock's times).
struct LiveRig {
  // Channel 0 gets a plain sine: the carrier sustained at full level with the fastest
  // attack and release, the modulator silent.
  explicit LiveRig(opl2::ChipOptions chip_options = {},
                   StreamTiming stream_timing = ChooseStreamTiming(kRateHz, kBlockFrames,
                                                                   kDefaultAudioLatencyMs / 1000.0))
      : timing(stream_timing), core(kRateHz, chip_options, queue, position) {
    const uint8_t instrument[][2] = {{0x20, 0x21}, {0x23, 0x21}, {0x40, 0x3F},
                                     {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                     {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}};
    for (const auto& [reg, value] : instrument) port.WriteRegister(reg, value);
  }
  int64_t now_ns = 2'000'000'000;
  StreamPosition position{StreamSnapshot{0, 0, now_ns}};
  StreamClock clock{&position, kRateHz, kOriginOnTick, [this] { return now_ns; }};
  StreamTiming timing;
  WriteQueue queue;
  LiveOplPort port{clock, timing, &queue};
  StreamCore core;
  std::vector<int16_t> output;

  void Callback(size_t frames = kBlockFrames) {
    const size_t start = output.size();
    output.resize(start + frames);
    core.Render(output.data() + start, frames, now_ns);
  }
  int64_t TickNow() {
    return std::llround(clock.TimeOfDaySeconds() * kTimerTicksPerSecond) - kOriginTick;
  }
  // Channel 0 on at 880 Hz (F-number 0x244, block 5), or off.
  void KeyOn() {
    port.WriteRegister(0xA0, 0x44);
    port.WriteRegister(0xB0, 0x20 | (5 << 2) | 0x02);
  }
  void KeyOff() { port.WriteRegister(0xB0, (5 << 2) | 0x02); }
};

// Frames at which a note starts: loud after at least 5 ms without being loud.
std::vector<size_t> Onsets(const std::vector<int16_t>& samples) {
  constexpr int kLoud = 600;  // the sine's amplitude is 4000
  std::vector<size_t> onsets;
  size_t quiet_frames = 240;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= kLoud) {
      ++quiet_frames;
      continue;
    }
    if (quiet_frames >= 240) onsets.push_back(i);
    quiet_frames = 0;
  }
  return onsets;
}

// Rows are due on timer ticks. The main thread wakes a little late for each (the
// scheduler, or drawing the screen); the card's crystal is 200 ppm off the host's, it
// takes its first two blocks at once, its callbacks come up to 1.5 ms late and now and
// then a whole 4 ms late, the next one then coming at once. Still every note must start on
// its tick, one latency later, within 1 ms, and no write may reach the chip late.
TEST(StreamCore, RowsLandOnTheTimerTicksWhateverTheLatenessOfThreads) {
  LiveRig rig;
  Lcg random;
  const int64_t start_ns = rig.now_ns;
  const double card_block_ns = kBlockFrames / kRateHz * 1e9 * 1.0002;
  int64_t callbacks = 0;
  int64_t next_callback_ns = start_ns;
  int64_t wake_ns = start_ns;
  int64_t next_row_tick = 20;
  std::vector<int64_t> key_on_ticks;
  while (rig.now_ns < start_ns + 12'000'000'000) {
    rig.now_ns = std::min(next_callback_ns, wake_ns);
    if (rig.now_ns == next_callback_ns) {
      rig.Callback();
      ++callbacks;
      const double late_ns = callbacks % 37 == 0 ? 4e6 : random.Unit() * 1.5e6;
      const double due_ns = static_cast<double>(callbacks - 1) * card_block_ns;
      // The card asks for the block after a 4 ms late one at once: it has room for it.
      const bool at_once = callbacks == 1 || callbacks % 37 == 1;
      next_callback_ns =
          at_once ? rig.now_ns
                  : std::max(rig.now_ns, start_ns + static_cast<int64_t>(due_ns + late_ns));
      continue;
    }
    if (rig.TickNow() >= next_row_tick) {
      if (next_row_tick % 2 == 0) {
        rig.KeyOn();
        key_on_ticks.push_back(next_row_tick);
      } else {
        rig.KeyOff();
      }
      ++next_row_tick;
    }
    // Sleep until the next tick is due by the clock; wake up to 1.5 ms late, and 3 ms
    // late on every seventh row.
    const double due_s = static_cast<double>(kOriginTick + next_row_tick) / kTimerTicksPerSecond;
    const double sleep_s = std::max(due_s - rig.clock.PreciseTimeOfDaySeconds(), 0.0002);
    const double late_s = next_row_tick % 7 == 0 ? 0.003 : random.Unit() * 0.0015;
    wake_ns = rig.now_ns + static_cast<int64_t>((sleep_s + late_s) * 1e9);
  }

  const std::vector<size_t> onsets = Onsets(rig.output);
  ASSERT_GE(key_on_ticks.size(), 100u);
  ASSERT_EQ(onsets.size(), key_on_ticks.size());
  double worst_s = 0;
  for (size_t i = 0; i < onsets.size(); ++i) {
    const double tick_s = static_cast<double>(key_on_ticks[i]) / kTimerTicksPerSecond;
    const double error_s =
        static_cast<double>(onsets[i]) / kRateHz - (tick_s + rig.timing.latency_s);
    worst_s = std::max(worst_s, std::abs(error_s));
    EXPECT_LT(std::abs(error_s), 0.001) << "note " << i << " on tick " << key_on_ticks[i];
  }
  EXPECT_EQ(rig.core.late_writes(), 0u);
  RecordProperty("worst_onset_error_us", static_cast<int>(worst_s * 1e6));
}

// A callback that comes 4 ms late (the audio thread was kept waiting) and the one
// that catches up after it: the clock must neither stall nor leap, or the rows due
// around them would be written late.
TEST(StreamCore, ALateCallbackNeitherStallsNorJumpsTheClock) {
  LiveRig rig;
  const int64_t block_ns = static_cast<int64_t>(kBlockFrames / kRateHz * 1e9);
  const int64_t start_ns = rig.now_ns;
  int64_t next_callback_ns = start_ns;
  double previous_s = rig.clock.StreamSeconds();
  for (int block = 0; block < 40;) {
    if (rig.now_ns >= next_callback_ns) {
      rig.Callback();
      ++block;
      next_callback_ns = start_ns + block * block_ns + (block == 20 ? 4'000'000 : 0);
    }
    rig.now_ns += 250'000;  // the main thread reads the clock every 0.25 ms
    const double now_s = rig.clock.StreamSeconds();
    EXPECT_NEAR(now_s - previous_s, 0.00025, 2e-5) << "block " << block;
    previous_s = now_s;
  }
}

// A key the user presses between ticks is heard one latency after it was pressed, less
// the grid window, and never before.
TEST(StreamCore, AWriteBetweenTicksIsHeardWithinTheLatency) {
  LiveRig rig;
  const int64_t block_ns = static_cast<int64_t>(kBlockFrames / kRateHz * 1e9);
  double pressed_s = 0;
  for (int block = 0; block < 100; ++block) {
    rig.Callback();
    rig.now_ns += block_ns / 3;
    if (block == 60) {
      pressed_s = rig.clock.StreamSeconds();
      rig.KeyOn();
    }
    rig.now_ns += block_ns - block_ns / 3;
  }
  const std::vector<size_t> onsets = Onsets(rig.output);
  ASSERT_EQ(onsets.size(), 1u);
  const double heard_after_s = static_cast<double>(onsets[0]) / kRateHz - pressed_s;
  EXPECT_GT(heard_after_s, 0);
  EXPECT_LE(heard_after_s, rig.timing.latency_s + 1e-4);
}

// The count of late writes is what shows a latency too short for the device: here half
// a block, less than the chip runs ahead, so every write lands after its sample.
TEST(StreamCore, CountsTheWritesThatReachTheChipAfterTheirSample) {
  StreamTiming too_short;
  too_short.latency_s = kBlockFrames / kRateHz / 2;
  LiveRig rig({}, too_short);
  const int64_t block_ns = static_cast<int64_t>(kBlockFrames / kRateHz * 1e9);
  rig.Callback();  // takes in the instrument
  rig.now_ns += block_ns;
  const uint64_t before = rig.core.late_writes();
  for (int block = 0; block < 100; ++block) {
    rig.Callback();
    rig.now_ns += block_ns / 2;
    if (block % 10 == 5) rig.KeyOn();  // two writes
    rig.now_ns += block_ns - block_ns / 2;
  }
  EXPECT_EQ(rig.core.late_writes() - before, 10u * 2);
}

// The timing leaves the resampler ResamplerLookaheadS of chip samples made ahead of
// the device; if it held more, writes would come too late for their sample.
TEST(StreamCore, ChipRunsAheadOfTheDeviceByNoMoreThanTheResamplersLookahead) {
  for (const double rate_hz : {32000.0, 44100.0, 48000.0, 96000.0}) {
    for (const size_t block : {size_t{128}, size_t{256}, size_t{441}, size_t{1024}}) {
      WriteQueue queue;
      StreamPosition position;
      StreamCore core(rate_hz, {}, queue, position);
      std::vector<int16_t> out(block);
      double most_s = 0;
      for (int i = 0; i < 2000; ++i) {
        core.Render(out.data(), block, 0);
        most_s = std::max(most_s, core.chip_lead_s());
      }
      EXPECT_LE(most_s, ResamplerLookaheadS(rate_hz)) << rate_hz << " Hz, blocks of " << block;
      EXPECT_GT(most_s, 0.0);
    }
  }
}

// The chip option reaches the chip: a half-sine waveform selected while the enable bit
// is clear plays only on a chip that ignores the bit.
TEST(StreamCore, PassesTheChipOptionsToTheChip) {
  for (const bool always : {false, true}) {
    LiveRig rig(opl2::ChipOptions{always});
    rig.port.WriteRegister(0xE3, 0x01);  // channel 0 carrier: half sine, WSE clear
    rig.KeyOn();
    for (int block = 0; block < 40; ++block) {
      rig.Callback();
      rig.now_ns += static_cast<int64_t>(kBlockFrames / kRateHz * 1e9);
    }
    const int16_t lowest = *std::min_element(rig.output.begin(), rig.output.end());
    if (always) {
      EXPECT_GT(lowest, -800) << "negative half-waves played";
    } else {
      EXPECT_LT(lowest, -3500) << "a full sine was expected";
    }
  }
}

}  // namespace
}  // namespace wavelorn::platform::audio

namespace wavelorn::platform::audio {
namespace {

// With a real chip playing, the emulator still takes every write but is silent; when the
// board is lost it is heard at once, already holding the note the board was playing.
TEST(StreamCore, AnUnheardChipKeepsItsRegistersAndSoundsTheMomentItIsHeard) {
  LiveRig rig;
  rig.core.SetHeard(false);
  rig.KeyOn();
  // Where a board beside the emulator puts the same write: when the emulator plays it.
  EXPECT_NEAR(rig.port.last_write_delay_s(), rig.timing.latency_s, rig.timing.grid_window_s + 1e-3);
  for (int block = 0; block < 40; ++block) {
    rig.Callback();
    rig.now_ns += static_cast<int64_t>(kBlockFrames / kRateHz * 1e9);
  }
  EXPECT_EQ(std::count(rig.output.begin(), rig.output.end(), 0),
            static_cast<long>(rig.output.size()));
  rig.core.SetHeard(true);
  rig.output.clear();
  rig.Callback();
  EXPECT_GT(*std::max_element(rig.output.begin(), rig.output.end()), 3000)
      << "the note sounds from the first block, with no write since";
}

}  // namespace
}  // namespace wavelorn::platform::audio
