/*
 * Feeds sines made at the chip's sample rate through `Resampler` and checks what comes out at
 * device rates. `Convert` does the streaming for both tests: it offers the input in pieces,
 * collects what each call wrote, then drains the tail. One test compares level and length with the
 * input, the other demands identical samples across runs and piece sizes.
 */
#include "platform/audio/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {
namespace {

// The amplitude has to stay within the int16_t range, since the rounded value is cast without
// clamping.
std::vector<int16_t> ChipRateSine(double frequency_hz, double amplitude, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency_hz *
                                         static_cast<double>(i) / opl2::kSampleRateHz)));
  }
  return samples;
}

// All of `input`, fed in pieces of `piece` samples as the live stream does, then the tail.
std::vector<int16_t> Convert(const std::vector<int16_t>& input, double output_rate_hz,
                             size_t piece) {
  Resampler resampler(opl2::kSampleRateHz, output_rate_hz);
  std::vector<int16_t> output;
  std::vector<int16_t> buffer(4 * piece + 4096);
  // The last piece may be shorter: 30000 samples in pieces of 265 end with one of 55.
  for (size_t start = 0; start < input.size(); start += piece) {
    std::span<const int16_t> rest(input.data() + start, std::min(piece, input.size() - start));
    // One call may take only part of the piece, so the remainder is offered again until it is used
    // up. The loop relies on each call making progress.
    while (!rest.empty()) {
      const auto result = resampler.Process(rest, buffer);
      output.insert(output.end(), buffer.begin(),
                    buffer.begin() + static_cast<std::ptrdiff_t>(result.output_written));
      rest = rest.subspan(result.input_used);
    }
  }
  // Finish is called until it returns 0, so a tail longer than the buffer is still collected
  // whole.
  while (size_t written = resampler.Finish(buffer)) {
    output.insert(output.end(), buffer.begin(),
                  buffer.begin() + static_cast<std::ptrdiff_t>(written));
  }
  return output;
}

// Covers the half-open range from `from` to `to`, which must not be empty because its length is
// the divisor.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

struct SineCase {
  double frequency_hz;
  double output_rate_hz;
};
void PrintTo(const SineCase& c, std::ostream* os) {
  *os << c.frequency_hz << " Hz at " << c.output_rate_hz << " Hz";
}

class ResamplerSineTest : public testing::TestWithParam<SineCase> {};

// The chip's treble must come through: a filter that dulls it would be heard at once
// on bright instruments.
TEST_P(ResamplerSineTest, KeepsTheLevelWithinHalfADecibelAndTheLengthOfTheRatio) {
  const SineCase param = GetParam();
  const size_t input_count = 2 * static_cast<size_t>(opl2::kSampleRateHz);  // two seconds
  const auto input = ChipRateSine(param.frequency_hz, 12000, input_count);
  const auto output = Convert(input, param.output_rate_hz, 265);

  const double expected_length =
      static_cast<double>(input_count) * param.output_rate_hz / opl2::kSampleRateHz;
  // One sample of slack allows for a ratio that gives no whole number of output samples.
  EXPECT_NEAR(static_cast<double>(output.size()), expected_length, 1.0);
  // Leave out the edges, where the filter starts and ends.
  const size_t margin = output.size() / 10;
  // A tenth is dropped at either end of input and output alike, so both levels are measured over
  // the same stretch of time.
  const double input_rms = Rms(input, input.size() / 10, input.size() - input.size() / 10);
  const double output_rms = Rms(output, margin, output.size() - margin);
  // Half a decibel either way allows an output level of roughly 0.94 to 1.06 times the input's.
  EXPECT_NEAR(20 * std::log10(output_rms / input_rms), 0.0, 0.5);
}

INSTANTIATE_TEST_SUITE_P(ChipToDevice, ResamplerSineTest,
                         testing::Values(SineCase{1000, 48000}, SineCase{16000, 48000},
                                         SineCase{19500, 48000}, SineCase{1000, 44100},
                                         SineCase{16000, 44100}),
                         [](const auto& test_case) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores. The casts drop fractions, so two cases that differ only
                           // after the decimal point would clash.
                           return std::to_string(static_cast<int>(test_case.param.frequency_hz)) +
                                  "_Hz_at_" +
                                  std::to_string(static_cast<int>(test_case.param.output_rate_hz)) +
                                  "_Hz";
                         });

TEST(Resampler, GivesTheSameOutputOnEveryRunAndForAnyPieceSize) {
  std::vector<int16_t> input = ChipRateSine(3000, 9000, 30000);
  const auto bright = ChipRateSine(15000, 3000, input.size());
  // The peaks add up to at most 9000 + 3000 = 12000, so the sum fits an int16_t.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<int16_t>(input[i] + bright[i]);

  const auto first = Convert(input, 48000, 265);
  EXPECT_EQ(Convert(input, 48000, 265), first);
  // Pieces of 1000 put the boundaries at other samples than pieces of 265 and also change the
  // output buffer's size; the comparison is exact, without tolerance.
  EXPECT_EQ(Convert(input, 48000, 1000), first);
}

}  // namespace
}  // namespace wavelorn::platform::audio
