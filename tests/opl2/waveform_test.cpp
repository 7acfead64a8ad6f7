// Waveforms and feedback on the rendered samples.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"
#include "tests/opl2/signal.h"

namespace wavelorn::opl2::testing {
namespace {

constexpr double kA440 = 439.991;  // F-number 0x244, block 4
constexpr size_t kOneSecond = 49716;

// What distinguishes the four waveforms over whole cycles of a held note.
struct Shape {
  double negative_fraction;  // samples below zero
  double zero_fraction;      // samples exactly zero (the silent halves or quarters)
  double peaks_per_cycle;    // runs of samples near the positive peak
};

Shape Measure(std::span<const int16_t> samples, double frequency_hz) {
  const int peak = PeakMagnitude(samples);
  size_t negative = 0;
  size_t zero = 0;
  size_t runs = 0;
  bool in_run = false;
  for (const int16_t s : samples) {
    negative += s < 0;
    zero += s == 0;
    const bool near_peak = s >= peak * 9 / 10;
    runs += near_peak && !in_run;
    in_run = near_peak;
  }
  const double n = static_cast<double>(samples.size());
  const double cycles = n * frequency_hz / kSampleRateHz;
  return {static_cast<double>(negative) / n, static_cast<double>(zero) / n,
          static_cast<double>(runs) / cycles};
}

void ExpectShapeOfWaveform(const Shape& shape, int waveform) {
  // sine, half-sine (negative half silent), absolute sine (twice the pulses),
  // quarter sine (the rising quarter, twice per cycle).
  static constexpr Shape kExpected[4] = {
      {0.5, 0.0, 1.0}, {0.0, 0.5, 1.0}, {0.0, 0.0, 2.0}, {0.0, 0.5, 2.0}};
  const Shape& e = kExpected[waveform];
  EXPECT_NEAR(shape.negative_fraction, e.negative_fraction, 0.02) << "waveform " << waveform;
  EXPECT_NEAR(shape.zero_fraction, e.zero_fraction, 0.02) << "waveform " << waveform;
  EXPECT_NEAR(shape.peaks_per_cycle, e.peaks_per_cycle, 0.02) << "waveform " << waveform;
}

// A held A440 carrier whose waveform register is written with WSE (0x01 bit 5) as
// given at the time of the write, and WSE then set as given afterwards.
struct SelectCase {
  bool waveforms_always_enabled;
  bool wse_at_write;
  bool wse_afterwards;
  uint8_t written;
  int heard;
  const char* what;
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.what; }

class WaveformSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(WaveformSelect, HeardWaveform) {
  const SelectCase& c = GetParam();
  Ym3812 chip(ChipOptions{.waveforms_always_enabled = c.waveforms_always_enabled});
  SetUpCarrierAlone(chip, 3, OperatorRegs{});
  chip.Write(0x01, c.wse_at_write ? 0x20 : 0x00);
  chip.Write(0xE0 + CarrierOffset(3), c.written);
  chip.Write(0x01, c.wse_afterwards ? 0x20 : 0x00);
  KeyOn(chip, 3, 0x244, 4);
  DrainBus(chip);
  SCOPED_TRACE(c.what);
  ExpectShapeOfWaveform(Measure(Render(chip, kOneSecond), kA440), c.heard);
}

INSTANTIATE_TEST_SUITE_P(WithSelectEnabled, WaveformSelect,
                         ::testing::Values(SelectCase{false, true, true, 0, 0, "sine"},
                                           SelectCase{false, true, true, 1, 1, "half-sine"},
                                           SelectCase{false, true, true, 2, 2, "absolute sine"},
                                           SelectCase{false, true, true, 3, 3, "quarter sine"}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    EnableBit, WaveformSelect,
    ::testing::Values(
        SelectCase{false, true, false, 3, 3, "clearing WSE later keeps the stored waveform"},
        SelectCase{false, false, false, 2, 0, "a write while WSE is clear is dropped: sine"},
        SelectCase{false, false, true, 2, 0, "setting WSE afterwards does not bring it back"},
        SelectCase{true, false, false, 2, 2, "a chip that ignores WSE plays what was written"}),
    CaseName());

// Feedback phase-modulates the modulator with the mean of its last two outputs,
// shifted by 9 - FB: a deviation of about beta = 2 x 4084 / 2^(9 - FB) / 1024 cycles.
// For small beta that adds a second harmonic of beta / 2 relative to the fundamental.
struct FeedbackCase {
  int feedback;
  double expected_second_harmonic_db;
};
void PrintTo(const FeedbackCase& c, std::ostream* os) {
  *os << "feedback " << c.feedback << ", second harmonic " << c.expected_second_harmonic_db
      << " dB";
}

class Feedback : public ::testing::TestWithParam<FeedbackCase> {};

TEST_P(Feedback, SecondHarmonicOfTheModulatorAlone) {
  Ym3812 chip;
  chip.Write(0x01, 0x20);
  WriteOperator(chip, kModulatorOffset[3], OperatorRegs{});
  WriteOperator(chip, CarrierOffset(3),
                OperatorRegs{.reg40 = 0x3F, .reg60 = 0x00, .waveform = 1});  // silent
  chip.Write(0xC3, static_cast<uint8_t>(GetParam().feedback << 1 |
                                        1));  // additive: the modulator is heard
  KeyOn(chip, 3, 0x244, 4);
  DrainBus(chip);
  const auto samples = Render(chip, kOneSecond);
  const double ratio = ToneAmplitude(samples, 2 * kA440) / ToneAmplitude(samples, kA440);
  EXPECT_NEAR(ToDb(ratio), GetParam().expected_second_harmonic_db, 1.0)
      << "FB " << GetParam().feedback;
}

double SmallDeviationSecondHarmonicDb(int feedback) {
  const double beta = 2.0 * 4084.0 / std::pow(2.0, 9 - feedback) / 1024.0 * 2.0 * std::numbers::pi;
  return ToDb(beta / 2.0);
}

INSTANTIATE_TEST_SUITE_P(SmallFeedback, Feedback,
                         ::testing::Values(FeedbackCase{1, SmallDeviationSecondHarmonicDb(1)},
                                           FeedbackCase{2, SmallDeviationSecondHarmonicDb(2)}),
                         [](const auto& test_case) {
                           return "feedback_" + std::to_string(test_case.param.feedback);
                         });

TEST(NoFeedback, LeavesAPureSine) {
  Ym3812 chip;
  chip.Write(0x01, 0x20);
  WriteOperator(chip, kModulatorOffset[3], OperatorRegs{});
  WriteOperator(chip, CarrierOffset(3), OperatorRegs{.reg40 = 0x3F, .reg60 = 0x00, .waveform = 1});
  chip.Write(0xC3, 0x01);
  KeyOn(chip, 3, 0x244, 4);
  DrainBus(chip);
  const auto samples = Render(chip, kOneSecond);
  EXPECT_LT(ToDb(ToneAmplitude(samples, 2 * kA440) / ToneAmplitude(samples, kA440)), -50.0);
}

}  // namespace
}  // namespace wavelorn::opl2::testing
