#include "tracker/sound/render/offline_renderer.h"

#include <cmath>

#include "platform/audio/resampler.h"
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

class ChipPort : public platform::OplPort {
 public:
  ChipPort(opl2::Ym3812& chip, RegisterLog& log, SampleClock& clock)
      : chip_(chip), log_(log), clock_(clock) {}
  void WriteRegister(uint8_t reg, uint8_t value) override {
    chip_.Write(reg, value);
    log_.writes.push_back(TimedWrite{clock_.samples, reg, value});
  }
  uint8_t ReadStatus() override { return chip_.ReadStatus(); }

 private:
  opl2::Ym3812& chip_;
  RegisterLog& log_;
  SampleClock& clock_;
};

}  // namespace

RenderResult RenderSong(const song::Song& song, const RenderOptions& options) {
  RenderResult result;
  opl2::Ym3812 chip(options.chip);
  SampleClock clock;
  ChipPort port(chip, result.log, clock);
  PlaybackState play;
  const Engine engine{song, play, port, clock};
  // As the tracker starts and plays: the tables, a chip reset to silence, then play.
  FillFNumberTable(play);
  FillTempoTable(play);
  FillChannelRegisterMap(play);
  ResetChip(port, kResetAllStages);
  StartPlayback(engine);

  const auto max_samples = static_cast<uint64_t>(options.max_seconds * opl2::kSampleRateHz);
  result.chip_samples.reserve(static_cast<size_t>(std::min<uint64_t>(max_samples, 1u << 26)));
  const auto render_to = [&](uint64_t target) {
    target = std::min(target, max_samples);
    if (target <= clock.samples) return;
    const size_t first = result.chip_samples.size();
    result.chip_samples.resize(first + (target - clock.samples));
    chip.Generate(result.chip_samples.data() + first, target - clock.samples);
    clock.samples = target;
  };

  // Positions before the first end marker: how far through the song a position is.
  int sequence_length = 0;
  while (sequence_length < song::kSequenceLength &&
         song.OrderList[sequence_length] != song::kEndOfSequence)
    ++sequence_length;
  const auto report = [&] {
    if (!options.progress) return;
    const double by_time = static_cast<double>(clock.samples) / static_cast<double>(max_samples);
    const double by_position =
        sequence_length > 0 ? static_cast<double>(play.SequencePosition) / sequence_length : 0.0;
    options.progress(
        std::min(1.0, options.stop_at_wrap ? std::max(by_time, by_position) : by_time));
  };
  while (clock.samples < max_samples) {
    if (play.CurrentRow == 0) report();
    const double wait_s = SecondsUntilRowDue(engine);
    render_to(clock.samples + static_cast<uint64_t>(std::ceil(wait_s * opl2::kSampleRateHz)));
    if (clock.samples >= max_samples) break;
    const size_t writes_before = result.log.writes.size();
    const int row_before = play.CurrentRow;
    const int position_before = play.SequencePosition;
    PlaybackTick(engine);
    if (play.CurrentRow == row_before && play.SequencePosition == position_before) continue;
    if (result.rows_played == 0) {
      // The song repeats from its first row; the instruments loaded before it stay.
      result.log.has_loop = true;
      result.log.loop_chip_sample = clock.samples;
      result.log.loop_write_index = writes_before;
    }
    const bool replayed_first_row = play.SequencePosition == 0 && play.CurrentRow == 1;
    if (options.stop_at_wrap && result.rows_played > 0 && replayed_first_row) {
      // Row 0 of position 0 again: the song has wrapped. Its writes are the next
      // repeat's, not this run's.
      result.log.writes.resize(writes_before);
      result.wrapped = true;
      break;
    }
    ++result.rows_played;
  }
  if (!options.stop_at_wrap) render_to(max_samples);
  if (options.progress) options.progress(1.0);
  result.log.total_chip_samples = clock.samples;
  // Only a run that ends at the wrap loops cleanly back to the first row.
  if (!result.wrapped) result.log.has_loop = false;
  return result;
}

std::vector<int16_t> ResampleFromChip(const std::vector<int16_t>& chip_samples, int rate_hz) {
  platform::audio::Resampler resampler(opl2::kSampleRateHz, rate_hz,
                                       platform::audio::ResamplerUse::kOffline);
  std::vector<int16_t> out(
      static_cast<size_t>(static_cast<double>(chip_samples.size()) * resampler.ratio() + 4096));
  size_t used = 0;
  size_t written = 0;
  // Fed in pieces, the resampler's working buffers stay in the cache: a third faster
  // than handing it the whole run at once.
  constexpr size_t kPieceSamples = 8192;
  while (used < chip_samples.size()) {
    const size_t piece = std::min(kPieceSamples, chip_samples.size() - used);
    const auto result = resampler.Process(std::span(chip_samples).subspan(used, piece),
                                          std::span(out).subspan(written));
    used += result.input_used;
    written += result.output_written;
    if (written == out.size()) out.resize(out.size() * 2);
  }
  for (;;) {
    if (written == out.size()) out.resize(out.size() * 2);
    const size_t tail = resampler.Finish(std::span(out).subspan(written));
    if (tail == 0) break;
    written += tail;
  }
  // The exact length the rates give: the filter's tail beyond it is cut.
  const auto length = static_cast<size_t>(
      std::llround(static_cast<double>(chip_samples.size()) * resampler.ratio()));
  out.resize(std::min(written, length));
  return out;
}

}  // namespace wavelorn::sound
