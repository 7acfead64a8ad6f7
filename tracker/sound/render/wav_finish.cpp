#include "tracker/sound/render/wav_finish.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace wavelorn::sound {
namespace {

// How much of a sample's level stays at frame `frame` of `frames`, the last `fade_frames`
// of them fading to silence.
double FadeFactor(uint64_t frame, uint64_t frames, uint64_t fade_frames) {
  if (frame + fade_frames < frames) return 1.0;
  return static_cast<double>(frames - 1 - frame) / static_cast<double>(fade_frames);
}

// The chip's samples handed on, noting the last that sounds from `from` on: a tail ends
// where the chip falls silent for good, since no voice is keyed on again.
class TailMeter : public SampleSink {
 public:
  TailMeter(uint64_t from, SampleSink* out) : from_(from), out_(out) {}
  void Samples(std::span<const int16_t> samples) override {
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i] != 0 && next_ + i >= from_) last_sound_ = next_ + i;
    next_ += samples.size();
    if (out_ != nullptr) out_->Samples(samples);
  }
  // Chip samples from `from` to the end of the last sound.
  uint64_t sounding() const { return last_sound_ ? *last_sound_ + 1 - from_ : 0; }

 private:
  uint64_t from_;
  SampleSink* out_;
  uint64_t next_ = 0;
  std::optional<uint64_t> last_sound_;
};

// The peak of a WAV's samples before their gain, for a length and a fade known only at
// the end: the frames that may fall in the fade or the tail are kept (a few seconds at
// most), the peak of the rest is kept as it goes.
class WindowedPeak : public SampleSink {
 public:
  explicit WindowedPeak(uint64_t window_start) : window_start_(window_start) {}
  void Samples(std::span<const int16_t> samples) override {
    for (int16_t sample : samples) {
      if (next_++ < window_start_) {
        peak_before_ = std::max(peak_before_, std::abs(static_cast<int>(sample)));
      } else {
        window_.push_back(sample);
      }
    }
  }
  double PeakOf(uint64_t frames, uint64_t fade_frames) const {
    double peak = peak_before_;
    for (size_t i = 0; i < window_.size() && window_start_ + i < frames; ++i) {
      peak =
          std::max(peak, std::abs(window_[i] * FadeFactor(window_start_ + i, frames, fade_frames)));
    }
    return peak;
  }

 private:
  uint64_t window_start_;
  uint64_t next_ = 0;
  int peak_before_ = 0;
  std::vector<int16_t> window_;
};

// The engine's writes into the chip, up to the song's end.
class ChipRun : public EngineObserver {
 public:
  explicit ChipRun(ChipPlayer& chip) : chip_(chip) {}
  void Write(const TimedWrite& write) override { chip_.Write(write); }

 private:
  ChipPlayer& chip_;
};

}  // namespace

WavFinish PlanWavFinish(const song::Song& song, const RenderPlan& plan,
                        const opl2::ChipOptions& chip, int rate_hz, uint64_t song_frames,
                        const WavRequest& request,
                        const std::function<void(double fraction)>& progress) {
  WavFinish finish;
  finish.release_sample = finish.chip_end_sample = plan.once_through_samples;
  if (request.tail) finish.chip_end_sample += ChipSamplesFor(kLongestTailSeconds);
  if (request.gain_db) finish.gain = std::pow(10.0, *request.gain_db / 20.0);
  const auto fade_frames =
      request.fade ? static_cast<uint64_t>(std::llround(kFadeSeconds * rate_hz)) : uint64_t{0};
  finish.fade_frames = std::min(fade_frames, song_frames);
  if (!request.tail && !request.normalize) return finish;

  // The tail may add at most this many frames: the first run resamples up to there.
  const uint64_t most_frames = song_frames + FramesOfChipSamples(finish.chip_end_sample, rate_hz) -
                               FramesOfChipSamples(finish.release_sample, rate_hz);
  WindowedPeak peak(song_frames - finish.fade_frames);
  std::optional<ChipResampler> resampler;
  if (request.normalize) resampler.emplace(rate_hz, most_frames, peak);
  TailMeter tail(finish.release_sample, resampler ? &*resampler : nullptr);
  ChipPlayer player(chip, finish.release_sample, finish.chip_end_sample, tail);
  ChipRun run(player);
  PlayEngine(song, finish.release_sample, run, progress);
  player.Finish();
  if (resampler) resampler->Finish();

  if (request.tail && tail.sounding() > 0) {
    finish.tail_frames = FramesOfChipSamples(finish.release_sample + tail.sounding(), rate_hz) -
                         FramesOfChipSamples(finish.release_sample, rate_hz);
  }
  const uint64_t frames = finish.Frames(song_frames);
  finish.fade_frames = std::min(fade_frames, frames);
  if (request.normalize) {
    const double highest = peak.PeakOf(frames, finish.fade_frames);
    finish.nothing_to_normalize = highest == 0;
    finish.gain =
        highest == 0 ? 1.0 : 32768.0 * std::pow(10.0, kNormalizedPeakDbfs / 20.0) / highest;
  }
  return finish;
}

FinishedSamples::FinishedSamples(const WavFinish& finish, uint64_t frames, SampleSink& out)
    : gain_(finish.gain),
      frames_(frames),
      fade_start_(frames - std::min(finish.fade_frames, frames)),
      out_(out) {}

void FinishedSamples::Samples(std::span<const int16_t> samples) {
  const bool untouched = gain_ == 1.0 && done_ + samples.size() <= fade_start_;
  if (untouched) {
    for (int16_t sample : samples) peak_ = std::max(peak_, std::abs(static_cast<int>(sample)));
    done_ += samples.size();
    out_.Samples(samples);
    return;
  }
  piece_.resize(samples.size());
  for (size_t i = 0; i < samples.size(); ++i, ++done_) {
    const double factor = FadeFactor(done_, frames_, frames_ - fade_start_);
    const double level = std::round(samples[i] * factor * gain_);
    const double held = std::clamp(level, -32768.0, 32767.0);
    if (held != level) ++clipped_;
    piece_[i] = static_cast<int16_t>(held);
    peak_ = std::max(peak_, std::abs(static_cast<int>(piece_[i])));
  }
  out_.Samples(piece_);
}

double PeakDbfs(int peak) {
  if (peak == 0) return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(peak / 32768.0);
}

}  // namespace wavelorn::sound
