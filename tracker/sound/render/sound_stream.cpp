#include "tracker/sound/render/sound_stream.h"

#include <algorithm>

#include "platform/opl_registers.h"

namespace wavelorn::sound {
namespace {

namespace opl = platform::opl;

// Chip samples generated at a time, and input samples the resampler takes at a time:
// pieces that stay in the cache (a third faster than larger ones). The resampler's
// pieces are fixed: the same input in the same pieces gives the same output.
constexpr size_t kChipPieceSamples = 8192;
constexpr size_t kResamplerPieceSamples = 8192;

}  // namespace

ChipPlayer::ChipPlayer(const opl2::ChipOptions& options, uint64_t release_sample,
                       uint64_t end_sample, SampleSink& out)
    : chip_(options),
      release_sample_(std::min(release_sample, end_sample)),
      end_sample_(end_sample),
      out_(out),
      piece_(kChipPieceSamples) {}

void ChipPlayer::Write(const TimedWrite& write) {
  if (write.chip_sample >= release_sample_) return;
  GenerateTo(write.chip_sample);
  chip_.Write(write.reg, write.value);
  const int channel = write.reg - opl::kKeyOnBlockGroup;
  if (channel >= 0 && channel < opl::kChannelCount) key_on_block_[channel] = write.value;
  if (write.reg == opl::kRhythmRegister) rhythm_ = write.value;
}

void ChipPlayer::Finish() {
  if (release_sample_ < end_sample_) {
    GenerateTo(release_sample_);
    KeyOffEveryVoice();
  }
  GenerateTo(end_sample_);
}

// Only the voices that are keyed on get a write: a song that ends in silence ends the
// same with or without its tail.
void ChipPlayer::KeyOffEveryVoice() {
  const auto key_on = static_cast<uint8_t>(opl::kKeyOnBit);
  for (int channel = 0; channel < opl::kChannelCount; ++channel) {
    if ((key_on_block_[channel] & key_on) == 0) continue;
    chip_.Write(static_cast<uint8_t>(opl::kKeyOnBlockGroup + channel),
                static_cast<uint8_t>(key_on_block_[channel] & ~key_on));
  }
  const auto drum_keys = static_cast<uint8_t>((1u << opl::kDrumKeyBits) - 1);
  if ((rhythm_ & drum_keys) != 0)
    chip_.Write(static_cast<uint8_t>(opl::kRhythmRegister),
                static_cast<uint8_t>(rhythm_ & ~drum_keys));
}

void ChipPlayer::GenerateTo(uint64_t sample) {
  while (now_ < sample) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(sample - now_, piece_.size()));
    chip_.Generate(piece_.data(), count);
    out_.Samples(std::span(piece_).first(count));
    now_ += count;
  }
}

ChipResampler::ChipResampler(int rate_hz, uint64_t frames, SampleSink& out)
    : resampler_(opl2::kSampleRateHz, rate_hz, platform::audio::ResamplerUse::kOffline),
      frames_(frames),
      out_(out) {
  pending_.reserve(kResamplerPieceSamples);
  // Room for all a piece can give, and for what the filter held back before it.
  output_.resize(static_cast<size_t>(kResamplerPieceSamples * resampler_.ratio()) + 16384);
}

void ChipResampler::Samples(std::span<const int16_t> samples) {
  while (!samples.empty()) {
    const size_t take = std::min(samples.size(), kResamplerPieceSamples - pending_.size());
    pending_.insert(pending_.end(), samples.begin(),
                    samples.begin() + static_cast<ptrdiff_t>(take));
    samples = samples.subspan(take);
    if (pending_.size() == kResamplerPieceSamples) {
      Feed(pending_);
      pending_.clear();
    }
  }
}

void ChipResampler::Feed(std::span<const int16_t> input) {
  while (!input.empty()) {
    const auto result = resampler_.Process(input, output_);
    Emit(std::span(output_).first(result.output_written));
    input = input.subspan(result.input_used);
    if (result.input_used == 0 && result.output_written == 0) break;  // never with this room
  }
}

void ChipResampler::Emit(std::span<const int16_t> output) {
  const auto room = static_cast<size_t>(frames_ - emitted_);
  output = output.first(std::min(output.size(), room));
  if (output.empty()) return;
  out_.Samples(output);
  emitted_ += output.size();
}

void ChipResampler::Finish() {
  Feed(pending_);
  pending_.clear();
  for (;;) {
    const size_t tail = resampler_.Finish(output_);
    if (tail == 0) break;
    Emit(std::span(output_).first(tail));
  }
  std::fill(output_.begin(), output_.end(), int16_t{0});
  while (emitted_ < frames_)
    Emit(std::span(output_).first(
        static_cast<size_t>(std::min<uint64_t>(frames_ - emitted_, output_.size()))));
}

}  // namespace wavelorn::sound
