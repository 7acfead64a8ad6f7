#pragma once
// What the audio callback runs: publishes the stream position for the clock, takes the
// due register writes into the chip, generates chip samples and resamples them to the
// device rate. It never waits and never allocates; every buffer is set up here.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/block_source.h"
#include "platform/audio/chip_feed.h"
#include "platform/audio/resampler.h"
#include "platform/audio/stream_position.h"
#include "platform/audio/write_queue.h"
#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {

class StreamCore final : public BlockSource {
 public:
  StreamCore(double device_rate_hz, const opl2::ChipOptions& chip_options, WriteQueue& queue,
             StreamPosition& position);

  // Fills `out` with the next `frames` mono samples of the stream, for a device that
  // asked for them at steady-clock time steady_ns.
  void Render(int16_t* out, size_t frames, int64_t steady_ns) override;

  // When a block was due, for the clock: a callback that comes late (the thread was
  // kept waiting) is taken to have been due when the stream's own pace says, so that
  // the clock does not stall and then jump. The pace may run 0.1 % slower than the
  // nominal rate before late callbacks stop being recognised; crystals are far closer.
  static constexpr double kSlowestPace = 1.001;

  uint64_t frames_rendered() const { return frames_rendered_; }
  // Whether the chip's sound goes to the device, or silence in its place while the chip
  // still takes every write (a real chip plays instead). Any thread may set it.
  void SetHeard(bool heard) { heard_.store(heard, std::memory_order_relaxed); }
  // Writes that reached the chip after their sample; any thread may ask.
  uint64_t late_writes() const { return feed_.late_writes(); }
  // How far the chip has run ahead of the frames handed out, in seconds: the resampler's
  // lookahead.
  double chip_lead_s() const;

 private:
  // Runs silence through the resampler; returns the input it then holds back, in chip
  // samples.
  double WarmUpResampler();
  // Generates chip samples for about `frames` more output and resamples them.
  void Refill(size_t frames);

  static constexpr size_t kMaxChipBlock = 1024;
  double device_rate_hz_;
  StreamPosition& position_;
  opl2::Ym3812 chip_;
  Resampler resampler_;
  // Resampled output not yet handed out: resampled_[pending_start_, pending_end_). Sized
  // for one chip block and all the resampler may be holding back.
  std::vector<int16_t> resampled_;
  ChipFeed feed_;
  uint64_t frames_rendered_ = 0;
  double next_due_ns_ = 0;  // when the next block is due at the stream's pace
  std::array<int16_t, kMaxChipBlock> chip_block_{};
  size_t pending_start_ = 0;
  size_t pending_end_ = 0;
  std::atomic<bool> heard_{true};
};

}  // namespace wavelorn::platform::audio
