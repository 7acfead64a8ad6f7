#include "tracker/sound/render/offline_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/opl_port.h"
#include "tracker/sound/opl.h"
#include "tracker/sound/playback.h"

namespace wavelorn::sound {
namespace {

// Time is counted in chip samples; the time of day the engine reads follows from it.
class SampleClock : public platform::Clock {
 public:
  double TimeOfDaySeconds() override {
    return platform::QuantiseToTicks(PreciseTimeOfDaySeconds());
  }
  double PreciseTimeOfDaySeconds() override {
    return std::fmod(static_cast<double>(samples) / opl2::kSampleRateHz, platform::kSecondsPerDay);
  }
  uint64_t samples = 0;
};

// Keeps the writes of one tick until the run knows whether they belong to it.
class TickPort : public platform::OplPort {
 public:
  explicit TickPort(const SampleClock& clock) : clock_(clock) {}
  void WriteRegister(uint8_t reg, uint8_t value) override {
    writes.push_back(TimedWrite{clock_.samples, reg, value});
  }
  // The engine never reads the chip; the timers are idle, so no flag would be set.
  uint8_t ReadStatus() override { return 0; }
  std::vector<TimedWrite> writes;

 private:
  const SampleClock& clock_;
};

PassState StateAfterFirstRow(const PlaybackState& play, const std::vector<TimedWrite>& writes) {
  PassState state;
  for (const TimedWrite& write : writes)
    state.first_row_writes.push_back(static_cast<uint16_t>(write.reg << 8 | write.value));
  state.row = play.CurrentRow;
  state.position = play.SequencePosition;
  state.tempo = play.CurrentTempo;
  state.fast_forward = play.FastForward;
  for (int c = 0; c < song::kChannelCount; ++c) {
    state.last_fnumber[c] = play.ChannelState[kLastFNumberRow][c];
    state.paused[c] = play.ChannelState[kPausedFlagRow][c];
    state.instrument[c] = play.ChannelState[kChannelInstrumentRow][c];
  }
  return state;
}

// The next row the engine plays is row 0 of position 0: the position is 0, or an end
// marker (or past the order list) that sends the engine back to 0.
bool FirstRowIsNext(const song::Song& song, const PlaybackState& play) {
  if (play.CurrentRow != 0) return false;
  if (play.SequencePosition == 0) return true;
  return play.SequencePosition < 0 || play.SequencePosition >= song::kOrderListLength ||
         song.OrderList[play.SequencePosition] == song::kEndOfSequence;
}

// Finds the plan: the first wrap (before once_through_end, or the song counts as never
// coming back), then the first pass that starts as an earlier one did.
class Planner : public EngineObserver {
 public:
  Planner(RenderPlan& plan, uint64_t once_through_end)
      : plan_(plan), once_through_end_(once_through_end) {}
  void Write(const TimedWrite& /*write*/) override {}
  bool Continue(uint64_t chip_sample) override {
    return plan_.wrapped || chip_sample < once_through_end_;
  }
  bool PassStarts(const PassStart& start) override {
    if (!passes_.empty() && !plan_.wrapped) {
      if (start.chip_sample >= once_through_end_) return false;
      plan_.wrapped = true;
      plan_.once_through_samples = start.chip_sample;
      plan_.once_through_writes = start.writes_before;
      plan_.rows_played = start.rows_before;
    }
    for (const PassStart& earlier : passes_) {
      if (earlier.state == start.state) {
        plan_.loop = LoopPoint{true, earlier.chip_sample, earlier.writes_before};
        plan_.vgm_samples = start.chip_sample;
        return false;
      }
    }
    if (passes_.size() == kMostLoopPasses) return false;
    passes_.push_back(start);
    return true;
  }

 private:
  RenderPlan& plan_;
  uint64_t once_through_end_;
  std::vector<PassStart> passes_;
};

}  // namespace

uint64_t ChipSamplesFor(double seconds) {
  // A hair below the product before rounding up: a length the rates give exactly stays
  // exact in spite of the product's last bit.
  return static_cast<uint64_t>(std::ceil(seconds * opl2::kSampleRateHz - 1e-6));
}

uint64_t PlayEngine(const song::Song& song, uint64_t end_sample, EngineObserver& observer,
                    const std::function<void(double fraction)>& progress) {
  SampleClock clock;
  TickPort port(clock);
  PlaybackState play;
  const Engine engine{song, play, port, clock};
  const auto deliver = [&] {
    for (const TimedWrite& write : port.writes) observer.Write(write);
    port.writes.clear();
  };
  // As the tracker starts and plays: the tables, a chip reset to silence, then play.
  FillFNumberTable(play);
  FillTempoTable(play);
  FillChannelRegisterMap(play);
  ResetChip(port, kResetAllStages);
  StartPlayback(engine);
  size_t writes = port.writes.size();
  deliver();

  int rows = 0;
  while (clock.samples < end_sample && observer.Continue(clock.samples)) {
    if (progress && play.CurrentRow == 0)
      progress(static_cast<double>(clock.samples) / static_cast<double>(end_sample));
    const double wait_s = SecondsUntilRowDue(engine);
    const uint64_t due =
        clock.samples + static_cast<uint64_t>(std::ceil(wait_s * opl2::kSampleRateHz));
    clock.samples = std::max(clock.samples, std::min(due, end_sample));
    if (clock.samples >= end_sample) break;
    const bool first_row_next = FirstRowIsNext(song, play);
    const int row_before = play.CurrentRow;
    const int position_before = play.SequencePosition;
    PlaybackTick(engine);
    const bool played = play.CurrentRow != row_before || play.SequencePosition != position_before;
    if (played && first_row_next &&
        !observer.PassStarts(
            PassStart{clock.samples, writes, rows, StateAfterFirstRow(play, port.writes)})) {
      port.writes.clear();
      break;
    }
    writes += port.writes.size();
    deliver();
    if (played) ++rows;
  }
  if (progress) progress(1.0);
  return clock.samples;
}

RenderPlan PlanRender(const song::Song& song, const RenderOptions& options) {
  RenderPlan plan;
  const uint64_t length = ChipSamplesFor(options.max_seconds);
  if (!options.stop_at_wrap) {
    plan.once_through_samples = plan.vgm_samples = length;
    return plan;
  }
  Planner planner(plan, length);
  PlayEngine(song, std::max(length, ChipSamplesFor(kLongestLoopSearchSeconds)), planner);
  if (!plan.wrapped) {
    // Never back at the start within the cap: all of it, and no loop.
    plan.once_through_samples = plan.vgm_samples = length;
  } else if (!plan.loop.has_loop) {
    plan.loop_not_found = true;
    plan.vgm_samples = plan.once_through_samples;
  }
  return plan;
}

uint64_t WavFrames(const RenderOptions& options, const RenderPlan& plan, int rate_hz) {
  if (!plan.wrapped) return static_cast<uint64_t>(std::llround(options.max_seconds * rate_hz));
  return FramesOfChipSamples(plan.once_through_samples, rate_hz);
}

uint64_t FramesOfChipSamples(uint64_t chip_samples, int rate_hz) {
  return static_cast<uint64_t>(
      std::llround(static_cast<double>(chip_samples) * (rate_hz / opl2::kSampleRateHz)));
}

namespace {

class MemoryRun : public EngineObserver {
 public:
  MemoryRun(RenderResult& result, const RenderPlan& plan, const opl2::ChipOptions& chip)
      : result_(result),
        plan_(plan),
        sink_(result.chip_samples),
        chip_(chip, plan.once_through_samples, sink_) {}
  void Write(const TimedWrite& write) override {
    chip_.Write(write);
    if (write.chip_sample < plan_.once_through_samples) result_.log.writes.push_back(write);
    if (write.chip_sample < plan_.vgm_samples) result_.vgm_log.writes.push_back(write);
  }
  void Finish() { chip_.Finish(); }

 private:
  RenderResult& result_;
  const RenderPlan& plan_;
  MemorySamples sink_;
  ChipPlayer chip_;
};

}  // namespace

RenderResult RenderSong(const song::Song& song, const RenderOptions& options) {
  const RenderPlan plan = PlanRender(song, options);
  RenderResult result;
  MemoryRun run(result, plan, options.chip);
  PlayEngine(song, plan.vgm_samples, run, options.progress);
  run.Finish();
  result.wrapped = plan.wrapped;
  result.rows_played = plan.rows_played;
  result.log.total_chip_samples = plan.once_through_samples;
  result.vgm_log.total_chip_samples = plan.vgm_samples;
  result.vgm_log.has_loop = plan.loop.has_loop;
  result.vgm_log.loop_chip_sample = plan.loop.chip_sample;
  result.vgm_log.loop_write_index = plan.loop.write_index;
  // Once through loops cleanly only when the VGM's loop is its first row.
  if (plan.loop.has_loop && plan.vgm_samples == plan.once_through_samples) {
    result.log.has_loop = true;
    result.log.loop_chip_sample = plan.loop.chip_sample;
    result.log.loop_write_index = plan.loop.write_index;
  }
  return result;
}

std::vector<int16_t> ResampleFromChip(const std::vector<int16_t>& chip_samples, int rate_hz) {
  std::vector<int16_t> out;
  MemorySamples sink(out);
  ChipResampler resampler(rate_hz, FramesOfChipSamples(chip_samples.size(), rate_hz), sink);
  resampler.Samples(chip_samples);
  resampler.Finish();
  return out;
}

}  // namespace wavelorn::sound
