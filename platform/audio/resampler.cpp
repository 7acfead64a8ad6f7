#include "platform/audio/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {

namespace {
constexpr double kLiveFlatToHz = 20000;
}  // namespace

double ResamplerLookaheadS(double output_rate_hz) {
  // libsoxr picks its stages and transform sizes from the rates and the filter, so the
  // hold-back is measured rather than tabled: half a second of silence in small pieces
  // shows its largest value, which comes round once per transform block.
  Resampler resampler(opl2::kSampleRateHz, output_rate_hz, ResamplerUse::kLive);
  const std::array<int16_t, 64> silence{};
  std::array<int16_t, 256> output{};
  double fed = 0;
  double emitted = 0;
  double most = 0;
  for (int piece = 0; piece < static_cast<int>(opl2::kSampleRateHz / 2 / silence.size()); ++piece) {
    const Resampler::Result result = resampler.Process(silence, output);
    fed += static_cast<double>(result.input_used);
    emitted += static_cast<double>(result.output_written);
    most = std::max(most, fed - emitted / resampler.ratio());
  }
  // The stream asks for a chip sample or two more than it needs and may keep a few
  // output frames in hand.
  constexpr double kSpareChipSamples = 4;
  constexpr double kSpareOutputFrames = 8;
  return (most + kSpareChipSamples) / opl2::kSampleRateHz + kSpareOutputFrames / output_rate_hz;
}

Resampler::Resampler(double input_rate_hz, double output_rate_hz, ResamplerUse use)
    : input_rate_hz_(input_rate_hz), output_rate_hz_(output_rate_hz) {
  const bool live = use == ResamplerUse::kLive;
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  // Dither would make two renders of one song differ.
  io.flags |= SOXR_NO_DITHER;
  soxr_quality_spec_t quality =
      soxr_quality_spec(live ? SOXR_24_BITQ | SOXR_MINIMUM_PHASE : SOXR_HQ, 0);
  if (live) {
    // Flat to 20 kHz and no further where the rates allow it: at 48 kHz that lets
    // libsoxr take a shorter filter, which holds back half the input of its own choice.
    const double nyquist_hz = std::min(input_rate_hz, output_rate_hz) / 2;
    quality.passband_end = std::min(quality.passband_end, kLiveFlatToHz / nyquist_hz);
  }
  // The smallest transform blocks: libsoxr otherwise gathers up to 18 ms of input
  // before it outputs anything, and the chip would have to run that far ahead. (At 28
  // bits it gathers 14 ms at 44.1 kHz even so.)
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  if (live) {
    runtime.log2_min_dft_size = 8;
    runtime.log2_large_dft_size = 8;
  }
  soxr_error_t error = nullptr;
  soxr_ = soxr_create(input_rate_hz, output_rate_hz, 1, &error, &io, &quality, &runtime);
  if (error != nullptr) {
    throw std::runtime_error(std::string("resampler: ") + error);
  }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

Resampler::Result Resampler::Process(std::span<const int16_t> input, std::span<int16_t> output) {
  Result result;
  soxr_process(soxr_, input.data(), input.size(), &result.input_used, output.data(), output.size(),
               &result.output_written);
  return result;
}

size_t Resampler::Finish(std::span<int16_t> output) {
  size_t written = 0;
  soxr_process(soxr_, nullptr, 0, nullptr, output.data(), output.size(), &written);
  return written;
}

}  // namespace wavelorn::platform::audio
