/*
 * Stateless measurements that turn rendered samples into pitch, peak, tone amplitude and decibels,
 * taking kSampleRateHz as the time base.
 */
#include "tests/opl2/signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2::testing {

double ZeroCrossingFrequencyHz(std::span<const int16_t> samples) {
  // The chip's negative half starts at -1, so the signal's midpoint is -0.5.
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const double a = samples[i - 1] + 0.5;
    const double b = samples[i] + 0.5;
    if (a < 0.0 && b >= 0.0) {
      // Linear interpolation: samples -2 and 0 give a = -1.5 and b = 0.5, a crossing 0.75 of a
      // sample after i - 1.
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (crossings == 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  // Crossings bound one cycle fewer than their count: three spread over 200 samples mean 100
  // samples a cycle.
  return (crossings - 1) / (last - first) * kSampleRateHz;
}

int PeakMagnitude(std::span<const int16_t> samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, s < 0 ? -s - 1 : static_cast<int>(s));
  return peak;
}

double ToneAmplitude(std::span<const int16_t> samples, double frequency_hz) {
  const double n = static_cast<double>(samples.size());
  const double omega = 2.0 * std::numbers::pi * frequency_hz / kSampleRateHz;
  double re = 0.0;
  double im = 0.0;
  double window_sum = 0.0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
    re += w * samples[i] * std::cos(omega * static_cast<double>(i));
    im -= w * samples[i] * std::sin(omega * static_cast<double>(i));
    window_sum += w;
  }
  // Dividing by the window's sum undoes its gain; the factor 2 restores the half of a real sine
  // that lies at the negative frequency.
  return 2.0 * std::hypot(re, im) / window_sum;
}

double ToDb(double ratio) { return 20.0 * std::log10(ratio); }

}  // namespace wavelorn::opl2::testing
