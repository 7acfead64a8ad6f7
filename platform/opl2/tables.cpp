#include "platform/opl2/tables.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace wavelorn::opl2::detail {
namespace {

// Rounds halves upward, as the ROM values were rounded.
uint16_t RoundUp(double value) { return static_cast<uint16_t>(std::floor(value + 0.5)); }

// Step size of one sample for a rate index (4h + l) in a counter state. 0 means no step;
// 1..3 select the attack divisor (8, 4, 2) or the linear increment (1, 2, 4). For the
// fast rates (h >= 12) a computed 0 means "a step every other sample", which the
// parity supplies.
uint8_t EnvelopeStep(int rate_index, int parity, int z, int q) {
  if (rate_index < 4) return 0;  // rate 0: the level never changes
  const int h = rate_index >> 2;
  const int l = rate_index & 3;
  if (h < 12) {
    if (parity == 0) return 0;
    const int sum = h + z;
    const bool step = sum == 12 || (sum == 13 && (l & 2) != 0) || (sum == 14 && (l & 1) != 0);
    return step ? 1 : 0;
  }
  static constexpr int kFastPattern[4][4] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0}};
  int step = (h - 12) + kFastPattern[l][q];
  step = std::min(step, 3);
  if (step == 0) step = parity;
  return static_cast<uint8_t>(step);
}

// The image of `noise` under a linear map given by the images of its bits.
uint32_t ApplyJump(const std::array<uint32_t, kNoiseBits>& jump, uint32_t noise) {
  uint32_t result = 0;
  for (int b = 0; b < kNoiseBits; ++b) result ^= jump[b] & (0u - ((noise >> b) & 1));
  return result;
}

Tables Build() {
  Tables t;
  for (int i = 0; i < 256; ++i) {
    const double angle = (i + 0.5) * std::numbers::pi / 512.0;
    t.log_sin[i] = RoundUp(-std::log2(std::sin(angle)) * 256.0);
    t.exp[i] = RoundUp((std::exp2(i / 256.0) - 1.0) * 1024.0);
  }
  for (int lambda = 0; lambda < kWaveNegative; ++lambda) {
    // Output magnitude: 4084 at log value 0, nothing from 3072 up.
    const int mantissa = (1024 + t.exp[255 - (lambda & 255)]) * 2;
    const int16_t magnitude = static_cast<int16_t>(lambda < 4096 ? mantissa >> (lambda >> 8) : 0);
    t.output[lambda] = magnitude;
    t.output[kWaveNegative + lambda] = static_cast<int16_t>(~magnitude);
  }
  constexpr uint16_t kZero = 4095;
  for (int p = 0; p < 1024; ++p) {
    const bool sign = (p & 512) != 0;
    const bool half = (p & 256) != 0;
    const int i = half ? 255 - (p & 255) : (p & 255);
    const uint16_t quarter = t.log_sin[i];
    t.wave[0][p] = static_cast<uint16_t>(quarter | (sign ? kWaveNegative : 0));
    t.wave[1][p] = sign ? kZero : quarter;
    t.wave[2][p] = quarter;
    t.wave[3][p] = half ? kZero : t.log_sin[p & 255];
    t.silent_wave[p] = kZero;
  }
  for (int parity = 0; parity < 2; ++parity) {
    for (int z = 0; z < 14; ++z) {
      for (int q = 0; q < 4; ++q) {
        auto& row = t.envelope_step[EnvelopeCounterIndex(parity, z, q)];
        auto& due = t.envelope_due[EnvelopeCounterIndex(parity, z, q)];
        for (int r = 0; r < 64; ++r) {
          row[r] = EnvelopeStep(r, parity, z, q);
          if (row[r] != 0) due |= uint64_t{1} << r;
        }
      }
    }
  }
  for (int b = 0; b < kNoiseBits; ++b) t.noise_jump[0][b] = StepNoise(1u << b);
  for (int k = 1; k < kNoiseJumps; ++k) {
    for (int b = 0; b < kNoiseBits; ++b)
      t.noise_jump[k][b] = ApplyJump(t.noise_jump[k - 1], t.noise_jump[k - 1][b]);
  }
  return t;
}

}  // namespace

const Tables& GetTables() {
  static const Tables tables = Build();
  return tables;
}

uint32_t JumpNoise(const Tables& tables, uint32_t noise, uint32_t samples) {
  assert(samples < (1u << kNoiseJumps));
  for (int k = 0; samples != 0; ++k, samples >>= 1) {
    if (samples & 1) noise = ApplyJump(tables.noise_jump[k], noise);
  }
  return noise;
}

}  // namespace wavelorn::opl2::detail
