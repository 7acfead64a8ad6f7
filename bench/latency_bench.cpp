// Key-to-sound latency of the live sound: from an OPL port write to the first sample that
// carries it leaving the audio callback, and whether any write reaches the chip later
// than its time plus the latency asks. Each run goes once; the figures are its counters,
// times in milliseconds.
//
// - KeyToSound/simulated: 2000 presses at random moments on a simulated sound card, at
//   the default latency and at the shortest and a long one, with the card's callbacks
//   on time or now and then late.
// - RowTiming/ten_minutes: ten minutes of rows on every timer tick through that card,
//   the main thread waking late for its ticks: how far from its tick each row is heard.
// - KeyToSound/sdl_dummy: presses in real time on SDL's dummy driver (its own audio
//   thread, SDL_AUDIODRIVER=dummy), opened as the tracker opens its device.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/audio/block_source.h"
#include "platform/audio/live_opl_port.h"
#include "platform/audio/live_sound.h"
#include "platform/audio/resampler.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/audio/stream_clock.h"
#include "platform/audio/stream_core.h"
#include "platform/audio/stream_timing.h"
#include "platform/opl_registers.h"

namespace {

using namespace wavelorn::platform;
using namespace wavelorn::platform::audio;

constexpr double kRateHz = 48000;
const double kDefaultLatencyS = kDefaultAudioLatencyMs / 1000.0;
// Any sample beyond this carries the note: silence is 0, and the note's first samples
// rise well past it.
constexpr int kHeard = 32;

struct Lcg {
  uint64_t state = 20261224;
  double Unit() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  }
};

// Channel 0 as a plain loud sine that starts and stops at once; channels 1 to 8 silent.
void SetUpChannels(OplPort& port) {
  namespace regs = wavelorn::platform::opl;
  const auto write = [&port](int reg, int value) {
    port.WriteRegister(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
  };
  constexpr int kCarrier = regs::kCarrierAfterModulator;
  const int sine[][2] = {{regs::kCharacterGroup, 0x21},
                         {regs::kCharacterGroup + kCarrier, 0x21},
                         {regs::kLevelGroup, 0x3F},
                         {regs::kLevelGroup + kCarrier, 0x00},
                         {regs::kAttackDecayGroup, 0xF0},
                         {regs::kAttackDecayGroup + kCarrier, 0xF0},
                         {regs::kSustainReleaseGroup, 0x0F},
                         {regs::kSustainReleaseGroup + kCarrier, 0x0F},
                         {regs::kFeedbackConnectionGroup, 0x00}};
  for (const auto& [reg, value] : sine) write(reg, value);
  for (int channel = 1; channel < regs::kChannelCount; ++channel) {
    write(regs::kLevelGroup + regs::CarrierOffset(channel), 0x3F);
    write(regs::kLevelGroup + regs::ModulatorOffset(channel), 0x3F);
  }
}

// A note as the tracker starts one: key off, F-number, key on.
void PlayNote(OplPort& port, int channel, bool key_on) {
  namespace regs = wavelorn::platform::opl;
  const auto key_on_block = static_cast<uint8_t>(regs::kKeyOnBlockGroup + channel);
  port.WriteRegister(key_on_block, 0x16);
  port.WriteRegister(static_cast<uint8_t>(regs::kFNumberLowGroup + channel), 0x44);
  port.WriteRegister(key_on_block, static_cast<uint8_t>(key_on ? 0x16 | regs::kKeyOnBit : 0x16));
}

// The first frame from `from` on that carries sound, or the end.
size_t FirstHeardFrame(const std::vector<int16_t>& samples, size_t from) {
  for (size_t i = from; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > kHeard) return i;
  }
  return samples.size();
}

struct Block {
  uint64_t first_frame = 0;
  int64_t left_ns = 0;  // when the callback handed it over
};

// The steady time at which the block holding `frame` left the callback.
int64_t LeftAt(const std::vector<Block>& blocks, uint64_t frame) {
  const auto after = std::upper_bound(blocks.begin(), blocks.end(), frame,
                                      [](uint64_t f, const Block& b) { return f < b.first_frame; });
  return std::prev(after)->left_ns;
}

struct Spread {
  std::vector<double> values;
  void Add(double value) { values.push_back(value); }
  int count() const { return static_cast<int>(values.size()); }
  double most() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  }
  double least() const {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
  }
  double mean() const {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
  }
  // The value that `share` of them do not exceed.
  double Percentile(double share) const {
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<size_t>(share * static_cast<double>(sorted.size() - 1))];
  }
};

// The live sound with a sound card the run plays itself: it asks for blocks at steady
// times the run sets. Its crystal runs 200 ppm slow against the host's; it holds two
// blocks, so it asks for two at once when it starts. With late callbacks, they come up
// to 1.5 ms late and every 37th 4 ms late, the next one catching up; a late callback
// hands its samples over late by as much, which the card's own buffer covers.
struct SimulatedCard {
  SimulatedCard(double latency_s, bool with_late_callbacks)
      : late_callbacks(with_late_callbacks),
        frames(DeviceBufferFramesFor(kRateHz, latency_s)),
        timing(ChooseStreamTiming(kRateHz, frames, latency_s)),
        core(kRateHz, {}, queue, position) {
    SetUpChannels(port);
  }
  bool late_callbacks;
  int frames;
  StreamTiming timing;
  int64_t now_ns = 1'000'000'000;
  StreamPosition position{StreamSnapshot{0, 0, now_ns}};
  StreamClock clock{&position, kRateHz, 9 * 3600.0, [this] { return now_ns; }};
  WriteQueue queue;
  LiveOplPort port{clock, timing, &queue};
  StreamCore core;
  std::vector<int16_t> output;
  std::vector<Block> blocks;
  Lcg random;
  int64_t callbacks = 0;
  int64_t next_callback_ns = now_ns;
  const int64_t start_ns = now_ns;

  // Runs the card's callbacks due by until_ns, then sets the time to until_ns.
  void RunUntil(int64_t until_ns) {
    while (next_callback_ns <= until_ns) {
      now_ns = std::max(now_ns, next_callback_ns);
      const size_t start = output.size();
      output.resize(start + static_cast<size_t>(frames));
      core.Render(output.data() + start, static_cast<size_t>(frames), now_ns);
      blocks.push_back({start, now_ns});
      ++callbacks;
      const double block_ns = frames / kRateHz * 1e9 * 1.0002;
      const double late_ns =
          !late_callbacks ? 0 : (callbacks % 37 == 0 ? 4e6 : random.Unit() * 1.5e6);
      // The first two blocks fill the card's buffer at once.
      const double due_ns = static_cast<double>(std::max<int64_t>(callbacks - 1, 0)) * block_ns;
      next_callback_ns =
          std::max(now_ns, start_ns + static_cast<int64_t>(due_ns + (callbacks > 1 ? late_ns : 0)));
    }
    now_ns = std::max(now_ns, until_ns);
  }
};

void ReportSettings(benchmark::State& state, int requested_frames, int granted_frames,
                    double granted_rate_hz, const StreamTiming& timing) {
  state.counters["buffer_frames_requested"] = requested_frames;
  state.counters["buffer_frames_granted"] = granted_frames;
  state.counters["rate_hz_granted"] = granted_rate_hz;
  state.counters["resampler_lookahead_ms"] = ResamplerLookaheadS(granted_rate_hz) * 1e3;
  state.counters["latency_ms"] = timing.latency_s * 1e3;
  state.counters["grid_window_ms"] = timing.grid_window_s * 1e3;
}

void ReportKeys(benchmark::State& state, const Spread& to_callback, const Spread& to_stream,
                uint64_t late_writes) {
  state.counters["key_to_sound_max_ms"] = to_callback.most();
  state.counters["key_to_sound_p99_ms"] = to_callback.Percentile(0.99);
  state.counters["key_to_sound_mean_ms"] = to_callback.mean();
  state.counters["key_to_sound_min_ms"] = to_callback.least();
  // Where in the stream the note starts, after the write: what the card then plays
  // behind its own buffer.
  state.counters["key_to_stream_max_ms"] = to_stream.most();
  state.counters["presses"] = to_callback.count();
  state.counters["late_writes"] = static_cast<double>(late_writes);
}

// The argument: the latency asked for, in milliseconds; 1 for late callbacks.
void BM_KeyToSoundSimulated(benchmark::State& state) {
  for (auto _ : state) {
    SimulatedCard card(static_cast<double>(state.range(0)) / 1000.0, state.range(1) != 0);
    struct Press {
      int64_t write_ns;
      uint64_t frame;
    };
    std::vector<Press> presses;
    card.RunUntil(card.now_ns + 200'000'000);
    for (int i = 0; i < 2000; ++i) {
      // A press at any moment against the ticks and the blocks, once the one before has
      // been heard and has died away; released 15 ms later.
      const double gap_s = card.timing.latency_s + 0.025 + 0.030 * card.random.Unit();
      card.RunUntil(card.now_ns + static_cast<int64_t>(gap_s * 1e9));
      const double stream_s = card.clock.StreamSeconds();
      presses.push_back({card.now_ns, static_cast<uint64_t>(std::floor(stream_s * kRateHz))});
      PlayNote(card.port, 0, true);
      card.RunUntil(card.now_ns + 15'000'000);
      PlayNote(card.port, 0, false);
    }
    card.RunUntil(card.now_ns + 200'000'000);
    Spread to_callback;
    Spread to_stream;
    for (const Press& press : presses) {
      const size_t heard = FirstHeardFrame(card.output, press.frame);
      to_callback.Add(static_cast<double>(LeftAt(card.blocks, heard) - press.write_ns) * 1e-6);
      to_stream.Add((static_cast<double>(heard) - static_cast<double>(press.frame)) / kRateHz *
                    1e3);
    }
    ReportSettings(state, card.frames, card.frames, kRateHz, card.timing);
    ReportKeys(state, to_callback, to_stream, card.core.late_writes());
  }
}
BENCHMARK(BM_KeyToSoundSimulated)
    ->Name("KeyToSound/simulated")
    ->ArgNames({"latency_ms", "late_callbacks"})
    ->Args({kDefaultAudioLatencyMs, 0})
    ->Args({kDefaultAudioLatencyMs, 1})
    ->Args({kShortestAudioLatencyMs, 1})
    ->Args({60, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Ten minutes of the fastest tempo: a row of nine notes on every timer tick, channel 0
// sounding on every second one. The main thread sleeps until each tick and wakes up to
// 1.5 ms late, every seventh row 3 ms late and every 500th 5 ms late (it was drawing).
void BM_RowTimingTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    SimulatedCard card(kDefaultLatencyS, true);
    card.RunUntil(card.now_ns + 200'000'000);  // the song starts once the tracker is up
    const int64_t first_tick = static_cast<int64_t>(
        std::ceil(card.clock.PreciseTimeOfDaySeconds() * kTimerTicksPerSecond));
    const int rows = static_cast<int>(600 * kTimerTicksPerSecond);
    std::vector<double> sounding_ticks_s;  // stream time of each tick whose row sounds
    for (int row = 0; row < rows; ++row) {
      const double tick_s = static_cast<double>(first_tick + row) / kTimerTicksPerSecond;
      const double late_s = row % 500 == 0 ? 0.005
                            : row % 7 == 0 ? 0.003
                                           : card.random.Unit() * 0.0015;
      // Sleeping on the stream clock: step until it shows the tick, plus the lateness.
      while (card.clock.PreciseTimeOfDaySeconds() < tick_s) {
        const double ahead_s = tick_s - card.clock.PreciseTimeOfDaySeconds();
        card.RunUntil(card.now_ns + std::max<int64_t>(static_cast<int64_t>(ahead_s * 1e9), 20'000));
      }
      card.RunUntil(card.now_ns + static_cast<int64_t>(late_s * 1e9));
      const bool sounds = row % 2 == 0;
      if (sounds) sounding_ticks_s.push_back(tick_s - 9 * 3600.0);
      PlayNote(card.port, 0, sounds);
      for (int c = 1; c < 9; ++c) PlayNote(card.port, c, true);
    }
    card.RunUntil(card.now_ns + 200'000'000);
    Spread lateness;
    size_t from = 0;
    for (const double tick_s : sounding_ticks_s) {
      const double expected = (tick_s + card.timing.latency_s) * kRateHz;
      // Look from a little before where the note belongs; the one before has long ended.
      from = std::max(from, static_cast<size_t>(std::max(expected - 240, 0.0)));
      const size_t heard = FirstHeardFrame(card.output, from);
      lateness.Add((static_cast<double>(heard) - expected) / kRateHz * 1e3);
      from = heard + 240;
    }
    ReportSettings(state, card.frames, card.frames, kRateHz, card.timing);
    state.counters["rows"] = rows;
    // From tick plus latency to the row's first sample; below 0 would be early.
    state.counters["row_lateness_max_ms"] = lateness.most();
    state.counters["row_lateness_min_ms"] = lateness.least();
    state.counters["rows_late_by_0.1ms"] = static_cast<double>(std::count_if(
        lateness.values.begin(), lateness.values.end(), [](double ms) { return ms > 0.1; }));
    state.counters["late_writes"] = static_cast<double>(card.core.late_writes());
  }
}
BENCHMARK(BM_RowTimingTenMinutes)
    ->Name("RowTiming/ten_minutes")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Records each block as SDL's thread hands it over.
class RecordingSource final : public BlockSource {
 public:
  RecordingSource(StreamCore& core, size_t most_frames)
      : core_(core), samples_(most_frames), blocks_(most_frames / 64) {}
  void Render(int16_t* out, size_t frames, int64_t steady_ns) override {
    core_.Render(out, frames, steady_ns);
    const size_t block = block_count_.load(std::memory_order_relaxed);
    if (frames_ + frames <= samples_.size() && block < blocks_.size()) {
      std::copy_n(out, frames, samples_.begin() + static_cast<std::ptrdiff_t>(frames_));
      blocks_[block] = {frames_, SystemSteadyNanoseconds()};
      frames_ += frames;
      block_count_.store(block + 1, std::memory_order_release);
    }
  }
  // Once the device is closed.
  std::vector<int16_t> samples() const {
    return {samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(frames_)};
  }
  std::vector<Block> blocks() const {
    return {blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(block_count_.load())};
  }

 private:
  StreamCore& core_;
  std::vector<int16_t> samples_;
  std::vector<Block> blocks_;
  size_t frames_ = 0;
  std::atomic<size_t> block_count_{0};
};

void BM_KeyToSoundSdlDummy(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (auto _ : state) {
    const int requested = DeviceBufferFramesFor(kRateHz, kDefaultLatencyS);
    auto opened = SdlAudioDevice::Open({static_cast<int>(kRateHz), requested});
    if (auto* reason = std::get_if<std::string>(&opened)) {
      state.SkipWithError(("no SDL audio: " + *reason).c_str());
      return;
    }
    auto device = std::move(std::get<std::unique_ptr<SdlAudioDevice>>(opened));
    const StreamTiming timing =
        ChooseStreamTiming(device->rate_hz(), device->buffer_frames(), kDefaultLatencyS);
    WriteQueue queue;
    StreamPosition position(StreamSnapshot{0, 0, SystemSteadyNanoseconds()});
    StreamClock clock(&position, timing.device_rate_hz, LocalTimeOfDaySeconds(),
                      SystemSteadyNanoseconds);
    LiveOplPort port(clock, timing, &queue);
    StreamCore core(timing.device_rate_hz, {}, queue, position);
    RecordingSource recorder(core, static_cast<size_t>(20 * timing.device_rate_hz));
    SetUpChannels(port);
    device->Start(recorder);

    struct Press {
      int64_t write_ns;
      uint64_t frame;
    };
    std::vector<Press> presses;
    Lcg random;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 150; ++i) {
      std::this_thread::sleep_for(
          std::chrono::microseconds(static_cast<int>((0.040 + 0.030 * random.Unit()) * 1e6)));
      const double stream_s = clock.StreamSeconds();
      const int64_t write_ns = SystemSteadyNanoseconds();
      PlayNote(port, 0, true);
      presses.push_back(
          {write_ns, static_cast<uint64_t>(std::floor(stream_s * timing.device_rate_hz))});
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      PlayNote(port, 0, false);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int granted_frames = device->buffer_frames();
    const double granted_rate = device->rate_hz();
    device.reset();  // the callback has run for the last time

    const std::vector<int16_t> samples = recorder.samples();
    const std::vector<Block> blocks = recorder.blocks();
    Spread to_callback;
    Spread to_stream;
    for (const Press& press : presses) {
      const size_t heard = FirstHeardFrame(samples, press.frame);
      if (heard == samples.size()) continue;
      to_callback.Add(static_cast<double>(LeftAt(blocks, heard) - press.write_ns) * 1e-6);
      to_stream.Add((static_cast<double>(heard) - static_cast<double>(press.frame)) / granted_rate *
                    1e3);
    }
    ReportSettings(state, requested, granted_frames, granted_rate, timing);
    ReportKeys(state, to_callback, to_stream, core.late_writes());
    state.counters["presses_missed"] = static_cast<double>(presses.size()) - to_callback.count();
  }
}
BENCHMARK(BM_KeyToSoundSdlDummy)
    ->Name("KeyToSound/sdl_dummy")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
