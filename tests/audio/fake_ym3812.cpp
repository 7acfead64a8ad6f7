// A stand-in for the YM3812 emulator with the same interface, so that the live sound
// can be tested on its own: each keyed-on channel sounds a sine at the channel's
// frequency (F-number and block as on the chip), or a half sine when its carrier has
// waveform 1 selected. Waveform selects are kept only while register 0x01 bit 5 is set,
// unless ChipOptions says otherwise, as on the chip.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2 {

namespace {
constexpr double kChannelAmplitude = 4000;
constexpr int kOperatorOffset[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
}  // namespace

struct Ym3812::State {
  ChipOptions options;
  std::array<uint8_t, 256> registers{};
  std::array<uint8_t, 9> carrier_waveform{};
  std::array<double, 9> phase{};  // in cycles
  uint64_t samples = 0;
};

Ym3812::Ym3812(ChipOptions options) : state_(new State{}) { state_->options = options; }
Ym3812::~Ym3812() { delete state_; }

void Ym3812::Reset() { *state_ = State{state_->options}; }

void Ym3812::Write(uint8_t reg, uint8_t value) {
  State& s = *state_;
  for (int channel = 0; channel < 9; ++channel) {
    const bool key_was_on = (s.registers[0xB0 + channel] & 0x20) != 0;
    if (reg == 0xB0 + channel && !key_was_on && (value & 0x20)) s.phase[channel] = 0;
    const bool waveforms_enabled = s.options.waveforms_always_enabled || (s.registers[0x01] & 0x20);
    if (reg == 0xE3 + kOperatorOffset[channel] && waveforms_enabled) {
      s.carrier_waveform[channel] = value & 3;
    }
  }
  s.registers[reg] = value;
}

uint8_t Ym3812::ReadStatus() const { return 0x06; }

void Ym3812::Generate(int16_t* out, size_t count) {
  State& s = *state_;
  for (size_t i = 0; i < count; ++i) {
    double sum = 0;
    for (int channel = 0; channel < 9; ++channel) {
      const uint8_t high = s.registers[0xB0 + channel];
      if ((high & 0x20) == 0) continue;
      const int fnum = s.registers[0xA0 + channel] | ((high & 3) << 8);
      const int block = (high >> 2) & 7;
      const double wave = std::sin(2 * std::numbers::pi * s.phase[channel]);
      sum += kChannelAmplitude * (s.carrier_waveform[channel] == 1 ? std::max(wave, 0.0) : wave);
      s.phase[channel] += fnum / std::ldexp(1.0, 20 - block);
      s.phase[channel] -= std::floor(s.phase[channel]);
    }
    out[i] = static_cast<int16_t>(std::lround(sum));
    ++s.samples;
  }
}

uint64_t Ym3812::sample_count() const { return state_->samples; }

}  // namespace wavelorn::opl2
