#pragma once
// The sound of a render as it is made: the chip taking a run's writes and handing on its
// samples a piece at a time, and the resampler turning them into the file's rate. No
// piece holds more than a fraction of a second, however long the render.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/resampler.h"
#include "platform/opl2/ym3812.h"
#include "platform/opl_registers.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {

// Sound in pieces as a run makes it.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void Samples(std::span<const int16_t> samples) = 0;
};

// Sound kept whole, for short runs and tests.
class MemorySamples : public SampleSink {
 public:
  explicit MemorySamples(std::vector<int16_t>& samples) : samples_(samples) {}
  void Samples(std::span<const int16_t> samples) override {
    samples_.insert(samples_.end(), samples.begin(), samples.end());
  }

 private:
  std::vector<int16_t>& samples_;
};

// The chip of a render: takes the run's writes until end_sample and hands on its
// samples, a piece at a time, up to end_sample. Given a release sample before the end,
// it takes the writes until then, keys every voice off there, and lets them ring out
// until the end: the release tail of a song that stops while notes still sound.
class ChipPlayer {
 public:
  ChipPlayer(const opl2::ChipOptions& options, uint64_t end_sample, SampleSink& out)
      : ChipPlayer(options, end_sample, end_sample, out) {}
  ChipPlayer(const opl2::ChipOptions& options, uint64_t release_sample, uint64_t end_sample,
             SampleSink& out);
  void Write(const TimedWrite& write);
  // The samples after the last write (and the release, when there is one).
  void Finish();

 private:
  void GenerateTo(uint64_t sample);
  void KeyOffEveryVoice();

  opl2::Ym3812 chip_;
  uint64_t release_sample_;
  uint64_t end_sample_;
  uint64_t now_ = 0;
  SampleSink& out_;
  std::vector<int16_t> piece_;
  // The key-on registers as last written, so that a key-off keeps their pitch.
  std::array<uint8_t, platform::opl::kChannelCount> key_on_block_{};
  uint8_t rhythm_ = 0;
};

// Chip-rate samples in, `frames` samples at rate_hz out: the resampler's tail cut at
// the exact length, and (should it fall short) silence to make it up.
class ChipResampler : public SampleSink {
 public:
  ChipResampler(int rate_hz, uint64_t frames, SampleSink& out);
  void Samples(std::span<const int16_t> samples) override;
  void Finish();

 private:
  void Feed(std::span<const int16_t> input);
  void Emit(std::span<const int16_t> output);

  platform::audio::Resampler resampler_;
  uint64_t frames_;
  uint64_t emitted_ = 0;
  SampleSink& out_;
  std::vector<int16_t> pending_;
  std::vector<int16_t> output_;
};

}  // namespace wavelorn::sound
