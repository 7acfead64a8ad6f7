// Levels on the rendered samples: total level, key-scale level and tremolo, in dB of
// the peak of a held 440 Hz sine (whose phase steps are small enough that every cycle
// has a sample at the very top of the wave).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"
#include "tests/opl2/signal.h"

namespace wavelorn::opl2::testing {
namespace {

constexpr double kFullScale = 4084.0;

// One attenuation unit is 1/32 octave of amplitude (the datasheet rounds it to
// 0.1875 dB); TL steps are 4 units, the key-scale base is in steps of 4 units too.
double UnitsToDb(int units) { return -units * ToDb(2.0) / 32.0; }

double PeakDb(std::span<const int16_t> samples) {
  return ToDb(PeakMagnitude(samples) / kFullScale);
}

// The exponent ROM truncates, so a quiet peak can come out up to one unit low.
double ToleranceDb(double expected_db) {
  const double magnitude = kFullScale * std::pow(10.0, expected_db / 20.0);
  return 0.03 + ToDb(1.0 + 1.0 / magnitude);
}

struct LevelCase {
  uint16_t fnumber;
  int block;
  uint8_t reg40;  // KSL bits 7-6, TL bits 5-0
  int expected_units;
  const char* what;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.what; }

class HeldNoteLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(HeldNoteLevel, PeakInDb) {
  const LevelCase& c = GetParam();
  Ym3812 chip;
  SetUpCarrierAlone(chip, 3, OperatorRegs{.reg40 = c.reg40});
  KeyOn(chip, 3, c.fnumber, c.block);
  DrainBus(chip);
  const double expected_db = UnitsToDb(c.expected_units);
  EXPECT_NEAR(PeakDb(Render(chip, 4096)), expected_db, ToleranceDb(expected_db)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(TotalLevel, HeldNoteLevel,
                         ::testing::Values(LevelCase{0x244, 4, 0x00, 0, "TL 0"},
                                           LevelCase{0x244, 4, 0x01, 4, "TL 1: 0.75 dB"},
                                           LevelCase{0x244, 4, 0x04, 16, "TL 4: 3 dB"},
                                           LevelCase{0x244, 4, 0x08, 32, "TL 8: 6 dB"},
                                           LevelCase{0x244, 4, 0x10, 64, "TL 16: 12 dB"},
                                           LevelCase{0x244, 4, 0x20, 128, "TL 32: 24 dB"},
                                           LevelCase{0x244, 4, 0x30, 192, "TL 48: 36 dB"}),
                         CaseName());

// Key-scale level: a base of max(0, KT[F >> 6] - 8 x (8 - block)) steps of 0.75 dB,
// scaled by the KSL bits, whose order is swapped: 01 is 3 dB/octave, 10 is 1.5.
INSTANTIATE_TEST_SUITE_P(
    KeyScaleLevel, HeldNoteLevel,
    ::testing::Values(LevelCase{0x244, 4, 0x40, 52, "base 26, KSL 01: half (9.75 dB)"},
                      LevelCase{0x244, 4, 0x80, 26, "base 26, KSL 10: a quarter (4.9 dB)"},
                      LevelCase{0x244, 4, 0xC0, 104, "base 26, KSL 11: all of it (19.5 dB)"},
                      LevelCase{0x244, 7, 0xC0, 200, "three octaves up: base 50 (37.5 dB)"},
                      LevelCase{0x244, 7, 0x40, 100, "base 50, KSL 01"},
                      LevelCase{0x244, 1, 0xC0, 8, "block 1: base 2"},
                      LevelCase{0x244, 0, 0xC0, 0, "block 0: the base floors at 0"},
                      LevelCase{0x3FF, 4, 0xC0, 128, "top of the table: base 32 (24 dB)"},
                      LevelCase{0x244, 4, 0xD0, 168, "KSL and TL add: 19.5 + 12 dB"}),
    CaseName());

// Tremolo: the attenuation follows a triangle of 210 steps of 64 samples, up to 26
// units (4.9 dB) deep or 6 units (1.1 dB) shallow.
struct TremoloCase {
  uint8_t reg_bd;
  int depth_units;
};
void PrintTo(const TremoloCase& c, std::ostream* os) {
  *os << ((c.reg_bd & 0x80) ? "deep" : "shallow") << ", " << c.depth_units << " units";
}

class TremoloDepth : public ::testing::TestWithParam<TremoloCase> {};

TEST_P(TremoloDepth, SpanOfTheCyclePeaks) {
  Ym3812 chip;
  chip.Write(0xBD, GetParam().reg_bd);
  SetUpCarrierAlone(chip, 3, OperatorRegs{.reg20 = 0xA1});  // AM, EGT, MULT 1
  KeyOn(chip, 3, 0x244, 4);
  DrainBus(chip);
  const auto samples = Render(chip, 2 * 13440);
  constexpr size_t kCycle = 114;  // a little more than one period at 440 Hz
  int loudest = 0;
  int quietest = 1 << 20;
  for (size_t at = 0; at + kCycle <= samples.size(); at += kCycle) {
    const int peak = PeakMagnitude(std::span(samples).subspan(at, kCycle));
    loudest = std::max(loudest, peak);
    quietest = std::min(quietest, peak);
  }
  EXPECT_NEAR(ToDb(static_cast<double>(loudest) / quietest), -UnitsToDb(GetParam().depth_units),
              0.05);
}

INSTANTIATE_TEST_SUITE_P(BothDepths, TremoloDepth,
                         ::testing::Values(TremoloCase{0x80, 26}, TremoloCase{0x00, 6}),
                         [](const auto& test_case) {
                           return test_case.param.reg_bd & 0x80 ? "deep" : "shallow";
                         });

}  // namespace
}  // namespace wavelorn::opl2::testing
