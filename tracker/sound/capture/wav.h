#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace wavelorn::sound {

// A canonical PCM WAV file: 16-bit mono at rate_hz.
std::vector<uint8_t> MakeWav(std::span<const int16_t> samples, int rate_hz);

}  // namespace wavelorn::sound
