#pragma once
// The audio thread's side of the write handover: runs the chip and puts each queued
// write in before the sample it is due at.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio/write_queue.h"

namespace wavelorn::platform::audio {

class ChipFeed {
 public:
  // The first sample generated is number start_samples.
  explicit ChipFeed(WriteQueue& queue, uint64_t start_samples = 0)
      : queue_(queue), position_samples_(start_samples) {}

  // The next `count` chip samples. Writes go to the chip in queue order; a write whose
  // sample has already been generated goes in before the first sample of this call, so
  // a late write is heard late but never lost. `Chip` is the YM3812 (anything with its
  // Write and Generate).
  template <class Chip>
  void Generate(Chip& chip, int16_t* out, size_t count) {
    size_t done = 0;
    while (done < count) {
      size_t run = count - done;
      while (const TimedWrite* write = queue_.Front()) {
        if (write->due_sample > position_samples_) {
          run = static_cast<size_t>(std::min<uint64_t>(run, write->due_sample - position_samples_));
          break;
        }
        if (write->due_sample < position_samples_) {
          late_writes_.store(late_writes_.load(std::memory_order_relaxed) + 1,
                             std::memory_order_relaxed);
        }
        chip.Write(write->reg, write->value);
        queue_.Pop();
      }
      chip.Generate(out + done, run);
      done += run;
      position_samples_ += run;
    }
  }

  // The number of the next sample to be generated.
  uint64_t position_samples() const { return position_samples_; }
  // How many writes went in after the sample they were due before: each is a sound
  // heard late. Any thread may read it.
  uint64_t late_writes() const { return late_writes_.load(std::memory_order_relaxed); }

 private:
  WriteQueue& queue_;
  uint64_t position_samples_ = 0;
  std::atomic<uint64_t> late_writes_{0};  // written by the generating thread only
};

}  // namespace wavelorn::platform::audio
