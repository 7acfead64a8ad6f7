// Pitch on the rendered samples: F-number, block and multiplier, and vibrato.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"
#include "tests/opl2/signal.h"

namespace wavelorn::opl2::testing {
namespace {

struct PitchCase {
  uint16_t fnumber;
  int block;
  uint8_t mult;
  double expected_hz;  // F x 2^block x factor x 49715.9 / 2^20, with the chip's truncations
  const char* what;
};
void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.what; }

class HeldNotePitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(HeldNotePitch, MeasuredOnTheSamples) {
  const PitchCase& c = GetParam();
  Ym3812 chip;
  SetUpCarrierAlone(chip, 3, OperatorRegs{.reg20 = static_cast<uint8_t>(0x20 | c.mult)});
  KeyOn(chip, 3, c.fnumber, c.block);
  DrainBus(chip);
  const auto samples = Render(chip, 49716);  // one second
  const double measured = ZeroCrossingFrequencyHz(samples);
  EXPECT_NEAR(measured, c.expected_hz, c.expected_hz * 2e-4) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    FnumberBlockMultiplier, HeldNotePitch,
    ::testing::Values(PitchCase{0x244, 4, 1, 439.991, "F-number 0x244 at block 4 is A440"},
                      PitchCase{0x244, 4, 0, 219.995, "MULT 0 halves"},
                      PitchCase{0x244, 4, 11, 4399.906, "MULT 11 multiplies by 10, not 11"},
                      PitchCase{0x244, 2, 13, 1319.972, "MULT 13 multiplies by 12, not 13"},
                      PitchCase{0x244, 2, 14, 1649.965, "MULT 14 multiplies by 15, not 14"},
                      PitchCase{
                          0x3FF, 0, 0, 24.181,
                          "block 0 and MULT 0 each drop a bit: 255 per sample, not 24.25 Hz"}),
    CaseName());

// Vibrato moves the F-number by up to r = F-number >> 7 (deep) or r / 2 (shallow), in
// eight steps of 1024 samples. At F-number 0x3FF that is 1016..1030 (23.7 cents from
// lowest to highest) or 1020..1026 (10.2 cents).
struct VibratoCase {
  uint8_t reg_bd;
  double expected_cents;
};
void PrintTo(const VibratoCase& c, std::ostream* os) {
  *os << ((c.reg_bd & 0x40) ? "deep" : "shallow") << ", " << c.expected_cents << " cents";
}

class VibratoDepth : public ::testing::TestWithParam<VibratoCase> {};

TEST_P(VibratoDepth, SpanOfThePitchSteps) {
  Ym3812 chip;
  chip.Write(0xBD, GetParam().reg_bd);
  SetUpCarrierAlone(chip, 4, OperatorRegs{.reg20 = 0x61});  // VIB, MULT 1
  KeyOn(chip, 4, 0x3FF, 5);
  DrainBus(chip);
  // The steps fall 1018 samples after reset and every 1024 after; measure inside each.
  const uint64_t start = chip.sample_count();
  const auto samples = Render(chip, 3 * 8192);
  double lowest = 1e9;
  double highest = 0.0;
  for (uint64_t step_at = 1018; step_at + 1024 < start + samples.size(); step_at += 1024) {
    if (step_at < start) continue;
    const auto window = std::span(samples).subspan(step_at - start + 16, 1024 - 32);
    const double hz = ZeroCrossingFrequencyHz(window);
    lowest = std::min(lowest, hz);
    highest = std::max(highest, hz);
  }
  EXPECT_NEAR(1200.0 * std::log2(highest / lowest), GetParam().expected_cents, 0.5);
}

INSTANTIATE_TEST_SUITE_P(BothDepths, VibratoDepth,
                         ::testing::Values(VibratoCase{0x40, 1200.0 * std::log2(1030.0 / 1016.0)},
                                           VibratoCase{0x00, 1200.0 * std::log2(1026.0 / 1020.0)}),
                         [](const auto& test_case) {
                           return test_case.param.reg_bd & 0x40 ? "deep" : "shallow";
                         });

}  // namespace
}  // namespace wavelorn::opl2::testing
