// Envelope times on the rendered samples, against the chip's rate table.
//
// The level is read every sample through the top cymbal of rhythm mode: its phase is
// always a quarter or three quarters of a cycle, the peaks of the sine, so each sample
// is +-2 x the operator's full-scale magnitude at the present attenuation.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"

namespace wavelorn::opl2::testing {
namespace {

constexpr uint8_t kCymbalOffset = 0x15;
constexpr int kFullScale = 4084;

// Magnitude of one operator from a cymbal sample (doubled, ones' complement when
// negative).
int CymbalMagnitude(int16_t sample) { return sample >= 0 ? sample / 2 : (-sample - 2) / 2; }

// A chip in rhythm mode with the cymbal's envelope set and every other voice silent.
// Block 0, so the key-scale rate adds nothing.
void SetUpCymbal(Ym3812& chip, uint8_t reg60, uint8_t reg80, uint8_t reg20 = 0x21) {
  chip.Write(0xBD, 0x20);
  chip.Write(0xA8, 0x44);
  chip.Write(0xB8, 0x02);  // block 0, key off
  WriteOperator(chip, kCymbalOffset,
                OperatorRegs{.reg20 = reg20, .reg40 = 0, .reg60 = reg60, .reg80 = reg80});
  DrainBus(chip);
}

// Samples from `from` until the first whose magnitude satisfies `reached`, rendering at
// most `limit` samples.
template <typename Predicate>
std::optional<uint64_t> SamplesUntil(Ym3812& chip, uint64_t limit, Predicate reached) {
  const uint64_t from = chip.sample_count();
  int16_t sample = 0;
  while (chip.sample_count() - from < limit) {
    chip.GenerateAccumulator(&sample, 1);
    if (reached(CymbalMagnitude(sample))) return chip.sample_count() - 1 - from;
  }
  return std::nullopt;
}

struct RateCase {
  int rate;
  uint64_t expected_samples;  // from the rate table, at 49715.9 Hz
  // One step period of the rate's pattern: where in the envelope counter's cycle the
  // key lands moves the end by up to that much.
  uint64_t tolerance;
};
void PrintTo(const RateCase& c, std::ostream* os) {
  *os << "rate " << c.rate << ": " << c.expected_samples << " samples, within " << c.tolerance;
}
constexpr auto RateName = [](const auto& info) {
  return "rate_" + std::to_string(info.param.rate);
};

class AttackTime : public ::testing::TestWithParam<RateCase> {};

// From silence (level 511) to full level.
TEST_P(AttackTime, FromSilenceToFullLevel) {
  const RateCase& c = GetParam();
  Ym3812 chip;
  SetUpCymbal(chip, static_cast<uint8_t>(c.rate << 4), 0x0F);
  chip.Write(0xBD, 0x22);  // top cymbal key
  const auto samples = SamplesUntil(chip, 2 * c.expected_samples + 100,
                                    [](int magnitude) { return magnitude == kFullScale; });
  ASSERT_TRUE(samples.has_value());
  EXPECT_NEAR(static_cast<double>(*samples), static_cast<double>(c.expected_samples),
              static_cast<double>(c.tolerance));
}

INSTANTIATE_TEST_SUITE_P(RateTable, AttackTime,
                         ::testing::Values(RateCase{1, 141305, 4096}, RateCase{2, 70649, 2048},
                                           RateCase{4, 17657, 512}, RateCase{8, 1097, 32},
                                           RateCase{12, 69, 2}, RateCase{15, 1, 0}),
                         RateName);

class DecayTime : public ::testing::TestWithParam<RateCase> {};

// The table gives the time from level 0 to 496 (93 dB). The decay is linear in level,
// but only the first 384 steps can be heard, so the test times the first 128 steps
// (24 dB, down to where sustain level 8 holds it) against 128/496 of the table's time.
TEST_P(DecayTime, LinearFromFullLevel) {
  const RateCase& c = GetParam();
  Ym3812 chip;
  SetUpCymbal(chip, static_cast<uint8_t>(0xF0 | c.rate),
              0x8F);  // instant attack, SL 8 (24 dB), held
  chip.Write(0xBD, 0x22);
  int16_t sample = 0;
  chip.GenerateAccumulator(&sample, 1);    // the key lands; full level from the next sample
  const int magnitude_at_level_128 = 255;  // 4084 x 2^(-128/32), as the exponent ROM has it
  const auto samples = SamplesUntil(chip, 2 * c.expected_samples, [&](int magnitude) {
    return magnitude <= magnitude_at_level_128;
  });
  ASSERT_TRUE(samples.has_value());
  const double expected = static_cast<double>(c.expected_samples) * 128.0 / 496.0;
  EXPECT_NEAR(static_cast<double>(*samples), expected, static_cast<double>(c.tolerance));
  // Sustain level 8 holds the level there.
  const auto later = Render(chip, 2000);
  EXPECT_EQ(CymbalMagnitude(later.back()), magnitude_at_level_128);
}

INSTANTIATE_TEST_SUITE_P(RateTable, DecayTime,
                         ::testing::Values(RateCase{1, 2029561, 4096}, RateCase{8, 15849, 32},
                                           RateCase{15, 125, 2}),
                         RateName);

}  // namespace
}  // namespace wavelorn::opl2::testing
