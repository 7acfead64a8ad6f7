#pragma once
// Where the sound stream stands, published by the audio callback for the main thread's
// clock. A sequence lock in which nobody waits: the audio thread just writes, and a
// reader that meets a publish in progress gets nothing and keeps its previous reading,
// which is at most one block old.

#include <atomic>
#include <cstdint>
#include <optional>

namespace wavelorn::platform::audio {

struct StreamSnapshot {
  uint64_t frames_before_block = 0;  // device frames handed out before this block
  uint64_t block_frames = 0;         // frames in the block being rendered
  int64_t steady_ns = 0;             // steady-clock time at which the block was due
};

class StreamPosition {
 public:
  explicit StreamPosition(const StreamSnapshot& initial = {});

  void Publish(const StreamSnapshot& snapshot);  // the audio thread only
  std::optional<StreamSnapshot> TryRead() const;

 private:
  std::atomic<uint32_t> sequence_{0};  // odd while a publish is under way
  std::atomic<uint64_t> frames_before_block_{0};
  std::atomic<uint64_t> block_frames_{0};
  std::atomic<int64_t> steady_ns_{0};
};

}  // namespace wavelorn::platform::audio
