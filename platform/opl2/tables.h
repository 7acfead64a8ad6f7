#pragma once
// The chip's two ROMs and the lookup tables derived from them. Built once, read-only,
// shared by every chip instance.

#include <array>
#include <cstdint>

namespace wavelorn::opl2::detail {

// One wave-table entry: the log-sine value of the quarter-wave position (the chip's
// attenuation units of 1/256 octave, 0..4095) in the low 13 bits, and the sign in bit
// 13. A true zero output (waveforms 1 to 3) is stored as the log value 4095, which no
// attenuation makes audible. Adding 8 x the attenuation (at most 4088) to an entry
// gives the index into Tables::output.
inline constexpr uint16_t kWaveNegative = 1u << 13;

// Envelope counter combinations: parity (2) x trailing-zero latch Z (0..13) x Q (0..3).
inline constexpr int kEnvelopeCounterStates = 2 * 14 * 4;

// The noise register: 23 bits, stepped 18 times a sample.
inline constexpr int kNoiseBits = 23;
// Jumps of the noise register over 2^k samples for k below this: runs of up to
// 2^kNoiseJumps - 1 samples in one go.
inline constexpr int kNoiseJumps = 16;

struct Tables {
  std::array<uint16_t, 256> log_sin{};  // the log-sine ROM, quarter wave
  std::array<uint16_t, 256> exp{};      // the exponent ROM
  // Per waveform (0..3), per 10-bit phase: log value and sign, see kWaveNegative.
  std::array<std::array<uint16_t, 1024>, 4> wave{};
  // A wave of true zeros: what a carrier out of the sum plays within a run.
  std::array<uint16_t, 1024> silent_wave{};
  // The operator output for a wave entry plus 8 x attenuation: the exponent ROM applied
  // to the log value, negated by ones' complement in the negative half.
  std::array<int16_t, 2 * kWaveNegative> output{};
  // Envelope step size (0..3 = shift, see EnvelopeStep in tables.cpp) per counter state and per
  // effective-rate index (4 * rate high part + rate low part, 0 = rate 0).
  std::array<std::array<uint8_t, 64>, kEnvelopeCounterStates> envelope_step{};
  // Per counter state, the rate indices that step at all (bit r for index r).
  std::array<uint64_t, kEnvelopeCounterStates> envelope_due{};
  // The noise register's stepping is linear over GF(2): noise_jump[k][b] is where 2^k
  // samples take the register that holds bit b alone. Used to skip silent stretches.
  std::array<std::array<uint32_t, kNoiseBits>, kNoiseJumps> noise_jump{};
};

const Tables& GetTables();

// One sample's 18 steps of the noise register (x^23 + x^9 + 1, new bit 0 = bit 22 XOR
// bit 8), done nine at a time.
constexpr uint32_t StepNoise(uint32_t noise) {
  for (int i = 0; i < 2; ++i) noise = ((noise << 9) | (((noise >> 14) ^ noise) & 0x1FF)) & 0x7FFFFF;
  return noise;
}

// The noise register `samples` samples on (samples < 2^kNoiseJumps).
uint32_t JumpNoise(const Tables& tables, uint32_t noise, uint32_t samples);

// Index into Tables::envelope_step for a counter state.
constexpr int EnvelopeCounterIndex(int parity, int z, int q) { return (parity * 14 + z) * 4 + q; }

}  // namespace wavelorn::opl2::detail
