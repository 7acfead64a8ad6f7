#pragma once
// Measurements on rendered samples.

#include <cstddef>
#include <cstdint>
#include <span>

namespace wavelorn::opl2::testing {

// Frequency from the rising zero crossings (interpolated between samples) of a signal at
// the chip's rate. 0 if there are fewer than two crossings.
double ZeroCrossingFrequencyHz(std::span<const int16_t> samples);

// The largest magnitude, counting the ones' complement negative half as -x - 1 = x.
int PeakMagnitude(std::span<const int16_t> samples);

// Amplitude of the frequency `frequency_hz` in the signal (Hann window), linear.
double ToneAmplitude(std::span<const int16_t> samples, double frequency_hz);

double ToDb(double ratio);

}  // namespace wavelorn::opl2::testing
