#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace wavelorn::sound {

// The most frames a 16-bit mono WAV file can hold: its sizes are 32-bit, the RIFF size
// counting 36 header bytes besides the samples.
inline constexpr uint64_t kMostWavFrames = (0xFFFFFFFFull - 36) / 2;

// The 44 bytes before the samples of a canonical PCM WAV file, 16-bit mono at rate_hz,
// for `frames` samples (at most kMostWavFrames).
std::vector<uint8_t> WavHeader(uint64_t frames, int rate_hz);
// The samples as the file stores them, little-endian.
void AppendWavSamples(std::span<const int16_t> samples, std::vector<uint8_t>& bytes);
// A whole WAV file.
std::vector<uint8_t> MakeWav(std::span<const int16_t> samples, int rate_hz);

}  // namespace wavelorn::sound
