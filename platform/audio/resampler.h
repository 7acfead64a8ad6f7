#pragma once
// Streaming sample-rate conversion of mono 16-bit sound, from the chip's rate to a
// device's (or a file's). Band-limited by libsoxr at 24-bit precision, so everything
// below about 20 kHz (at 44.1 kHz and up) passes at full level; the filter is minimum
// phase, which keeps the sound close behind the chip for live playback. The same input in
// the same pieces gives the same output on every run.

#include <cstddef>
#include <cstdint>
#include <span>

struct soxr;  // libsoxr's resampler, kept out of this header

namespace wavelorn::platform::audio {

// How far, at most, the live resampler holds input back before it turns it into output:
// the chip must run this far ahead of what the device plays. Measured on a resampler
// made for the purpose (about a millisecond's work), since libsoxr's choice of stages
// depends on the rates: about 3 ms at 48 kHz, 5.6 at 44.1 kHz, 10.5 at 22.05 kHz.
double ResamplerLookaheadS(double output_rate_hz);

// Live sound wants the least delay; a file render wants throughput and a linear-phase
// filter, and has no deadline.
enum class ResamplerUse { kLive, kOffline };

class Resampler {
 public:
  // Throws std::runtime_error if libsoxr refuses the rates.
  Resampler(double input_rate_hz, double output_rate_hz, ResamplerUse use = ResamplerUse::kLive);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  struct Result {
    size_t input_used = 0;
    size_t output_written = 0;
  };
  // Takes input and writes whatever output it can. Takes all of the input unless
  // `output` fills up first; the caller hands the rest in again.
  Result Process(std::span<const int16_t> input, std::span<int16_t> output);
  // After the last input: the output still held back. Call until it returns 0.
  size_t Finish(std::span<int16_t> output);

  double ratio() const { return output_rate_hz_ / input_rate_hz_; }

 private:
  double input_rate_hz_;
  double output_rate_hz_;
  ::soxr* soxr_ = nullptr;
};

}  // namespace wavelorn::platform::audio
