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

struct Tables {
  std::array<uint16_t, 256> log_sin{};  // the log-sine ROM, quarter wave
  std::array<uint16_t, 256> exp{};      // the exponent ROM
  // Per waveform (0..3), per 10-bit phase: log value and sign, see kWaveNegative.
  std::array<std::array<uint16_t, 1024>, 4> wave{};
  // The operator output for a wave entry plus 8 x attenuation: the exponent ROM applied
  // to the log value, negated by ones' complement in the negative half.
  std::array<int16_t, 2 * kWaveNegative> output{};
  // Envelope step size (0..3 = shift, see envelope rules) per counter state and per
  // effective-rate index (4 * rate high part + rate low part, 0 = rate 0).
  std::array<std::array<uint8_t, 64>, kEnvelopeCounterStates> envelope_step{};
};

const Tables& GetTables();

// Index into Tables::envelope_step for a counter state.
constexpr int EnvelopeCounterIndex(int parity, int z, int q) { return (parity * 14 + z) * 4 + q; }

}  // namespace wavelorn::opl2::detail
