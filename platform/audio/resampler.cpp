#include "platform/audio/resampler.h"

#include <soxr.h>

#include <stdexcept>
#include <string>

namespace wavelorn::platform::audio {

double ResamplerLookaheadS(double output_rate_hz) {
  return output_rate_hz >= 44100 ? 0.006 : 0.010;
}

Resampler::Resampler(double input_rate_hz, double output_rate_hz, ResamplerUse use)
    : input_rate_hz_(input_rate_hz), output_rate_hz_(output_rate_hz) {
  const bool live = use == ResamplerUse::kLive;
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  // Dither would make two renders of one song differ.
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality =
      soxr_quality_spec(live ? SOXR_24_BITQ | SOXR_MINIMUM_PHASE : SOXR_HQ, 0);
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
