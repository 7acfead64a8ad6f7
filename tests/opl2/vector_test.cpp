// The die-model vectors: each register script replayed on a fresh chip, with every
// write made before the sample its line names, must give the die model's output sample
// for sample, on the path that skips silent stretches and on the one that renders every
// sample. What each vector pins down is in platform/opl2/README.md and in its comment
// lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/vector_script.h"

namespace wavelorn::opl2::testing {
namespace {

struct VectorCase {
  const char* name;
  // Largest difference allowed in any sample. Every vector is matched exactly,
  // including 14 (the hi-hat, the least certain of them; see platform/opl2/README.md).
  int tolerance;
};
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name << " within " << c.tolerance; }

enum class Path { kSkipping, kPerSample };
void PrintTo(Path path, std::ostream* os) {
  *os << (path == Path::kPerSample ? "sample by sample" : "skipping silence");
}

class DieModelVector : public ::testing::TestWithParam<std::tuple<VectorCase, Path>> {
 protected:
  const VectorCase& vector() const { return std::get<0>(GetParam()); }
  ChipOptions options() const {
    return ChipOptions{.always_per_sample = std::get<1>(GetParam()) == Path::kPerSample};
  }
};

struct Comparison {
  size_t differing = 0;
  int max_abs_diff = 0;
  double rms_db = -INFINITY;  // RMS of the difference relative to the reference
  size_t first_difference = 0;
};

Comparison Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference) {
  Comparison c;
  double error_energy = 0.0;
  double reference_energy = 0.0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int diff = ours[i] - reference[i];
    if (diff != 0 && c.differing++ == 0) c.first_difference = i;
    c.max_abs_diff = std::max(c.max_abs_diff, std::abs(diff));
    error_energy += static_cast<double>(diff) * diff;
    reference_energy += static_cast<double>(reference[i]) * reference[i];
  }
  if (error_energy > 0.0) c.rms_db = 10.0 * std::log10(error_energy / reference_energy);
  return c;
}

TEST_P(DieModelVector, ReplayMatchesTheDieModel) {
  const std::string base = VectorDirectory() + "/" + vector().name;
  const auto script = LoadScript(base + ".txt");
  const auto reference = LoadRaw(base + ".raw");
  ASSERT_TRUE(script.has_value()) << base << ".txt";
  ASSERT_TRUE(reference.has_value()) << base << ".raw";
  ASSERT_EQ(reference->size(), script->sample_count);

  const Comparison c = Compare(Replay(*script, Output::kAccumulator, options()), *reference);
  RecordProperty("differing_samples", static_cast<int>(c.differing));
  RecordProperty("max_abs_diff", c.max_abs_diff);
  EXPECT_LE(c.max_abs_diff, vector().tolerance)
      << c.differing << " of " << reference->size() << " samples differ, first at "
      << c.first_difference << ", RMS of the difference " << c.rms_db << " dB";
}

// The DAC receives the accumulator as exponent and mantissa, so Generate must give the
// reference with the low bits cut exactly as the die's serial output does.
TEST_P(DieModelVector, DacOutputIsTheAccumulatorWithItsLowBitsCut) {
  const std::string base = VectorDirectory() + "/" + vector().name;
  const auto script = LoadScript(base + ".txt");
  const auto reference = LoadRaw(base + ".raw");
  ASSERT_TRUE(script.has_value() && reference.has_value());
  std::vector<int16_t> expected(reference->size());
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = DacOutput((*reference)[i]);
  EXPECT_LE(Compare(Replay(*script, Output::kDac, options()), expected).max_abs_diff,
            vector().tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    AllVectors, DieModelVector,
    ::testing::Combine(
        ::testing::Values(VectorCase{"01-sine", 0}, VectorCase{"02-pitch-extremes", 0},
                          VectorCase{"03-waveforms-wse", 0}, VectorCase{"04-fm-modulator-tl", 0},
                          VectorCase{"05-feedback", 0}, VectorCase{"06-attack", 0},
                          VectorCase{"07-envelope", 0}, VectorCase{"08-ksl-tl", 0},
                          VectorCase{"09-lfo-deep", 0}, VectorCase{"10-lfo-shallow", 0},
                          VectorCase{"11-retrigger", 0}, VectorCase{"12-nine-channels", 0},
                          VectorCase{"13-rhythm", 0}, VectorCase{"14-rhythm-hihat", 0},
                          VectorCase{"15-reset-burst", 0},
                          VectorCase{"16-unused-channel-addresses", 0},
                          VectorCase{"17-envelope-counter-wrap", 0},
                          VectorCase{"18-rhythm-long", 0}, VectorCase{"19-csm-timer", 0}),
        ::testing::Values(Path::kSkipping, Path::kPerSample)),
    [](const ::testing::TestParamInfo<std::tuple<VectorCase, Path>>& param_info) {
      std::string name = std::get<0>(param_info.param).name;
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      const bool per_sample = std::get<1>(param_info.param) == Path::kPerSample;
      return "v" + name + (per_sample ? "_PerSample" : "_Skipping");
    });

// The DAC's floating-point format by hand (exponent from the top bit of the magnitude,
// ones' complement for negatives, low exponent - 1 bits lost).
TEST(DacOutput, CutsTheLowBitsByTheExponent) {
  struct Case {
    int16_t accumulator;
    int16_t dac;
  };
  const Case cases[] = {
      {0, 0},         {-1, -1},       {511, 511},     {-512, -512},     {512, 512},
      {513, 512},     {-513, -514},   {1023, 1022},   {4084, 4080},     {-4085, -4088},
      {16383, 16352}, {16384, 16384}, {32767, 32704}, {-32768, -32768}, {-16385, -16448},
  };
  for (const Case& c : cases) EXPECT_EQ(DacOutput(c.accumulator), c.dac) << c.accumulator;
}

}  // namespace
}  // namespace wavelorn::opl2::testing
