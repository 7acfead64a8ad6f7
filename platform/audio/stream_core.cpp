#include "platform/audio/stream_core.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>

namespace wavelorn::platform::audio {

StreamCore::StreamCore(double device_rate_hz, const opl2::ChipOptions& chip_options,
                       WriteQueue& queue, StreamPosition& position)
    : device_rate_hz_(device_rate_hz),
      position_(position),
      chip_(chip_options),
      resampler_(opl2::kSampleRateHz, device_rate_hz),
      resampled_(2 * static_cast<size_t>(std::ceil(kMaxChipBlock * resampler_.ratio())) + 4096),
      // Chip samples are numbered so that sample s is heard at output frame s * R / C.
      feed_(queue, static_cast<uint64_t>(std::llround(WarmUpResampler()))) {}

double StreamCore::WarmUpResampler() {
  // libsoxr builds tables and buffers as it first meets each need, which in the audio
  // callback would mean allocations for the first second or so. Two seconds of
  // silence, in pieces as small as a short device block and as large as the largest
  // chip block, meet them all here. Silence is what the chip gives from reset, so the
  // stream simply starts on it.
  const std::array<int16_t, kMaxChipBlock> silence{};
  const size_t small_piece = static_cast<size_t>(std::ceil(256 / resampler_.ratio())) + 1;
  const size_t total = static_cast<size_t>(2 * opl2::kSampleRateHz);
  size_t fed = 0;
  size_t output_frames = 0;
  for (bool large = true; fed < total; large = !large) {
    const size_t piece = large ? kMaxChipBlock : small_piece;
    output_frames +=
        resampler_.Process(std::span(silence.data(), piece), resampled_).output_written;
    fed += piece;
  }
  return static_cast<double>(fed) - static_cast<double>(output_frames) / resampler_.ratio();
}

void StreamCore::Render(int16_t* out, size_t frames, int64_t steady_ns) {
  const double asked_ns = static_cast<double>(steady_ns);
  const double due_ns = frames_rendered_ == 0 ? asked_ns : std::min(asked_ns, next_due_ns_);
  next_due_ns_ = due_ns + static_cast<double>(frames) / device_rate_hz_ * 1e9 * kSlowestPace;
  position_.Publish(StreamSnapshot{frames_rendered_, frames, static_cast<int64_t>(due_ns)});
  size_t done = 0;
  while (done < frames) {
    if (pending_start_ == pending_end_) Refill(frames - done);
    const size_t count = std::min(pending_end_ - pending_start_, frames - done);
    std::copy_n(resampled_.begin() + static_cast<std::ptrdiff_t>(pending_start_), count,
                out + done);
    pending_start_ += count;
    done += count;
  }
  if (!heard_.load(std::memory_order_relaxed)) std::fill_n(out, frames, int16_t{0});
  frames_rendered_ += frames;
}

void StreamCore::Refill(size_t frames) {
  // Just enough chip samples for the frames wanted: every sample generated early is a
  // write that must arrive earlier. Until its filter has filled, the resampler gives
  // nothing back, and the caller asks again.
  const double wanted =
      std::ceil(static_cast<double>(frames) * opl2::kSampleRateHz / device_rate_hz_);
  const size_t count = std::clamp(static_cast<size_t>(wanted) + 1, size_t{1}, kMaxChipBlock);
  feed_.Generate(chip_, chip_block_.data(), count);
  const std::span<const int16_t> input(chip_block_.data(), count);
  pending_start_ = 0;
  const auto result = resampler_.Process(input, resampled_);
  assert(result.input_used == count);  // resampled_ has room for all of it
  pending_end_ = result.output_written;
}

double StreamCore::chip_lead_s() const {
  return static_cast<double>(feed_.position_samples()) / opl2::kSampleRateHz -
         static_cast<double>(frames_rendered_) / device_rate_hz_;
}

}  // namespace wavelorn::platform::audio
