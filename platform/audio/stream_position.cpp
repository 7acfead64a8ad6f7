/*
 * Moves three separate atomics as one consistent group: the counter is odd during a publish and
 * two higher after it, and the reader drops its copy unless it finds the same even count before
 * and after.
 */
#include "platform/audio/stream_position.h"

namespace wavelorn::platform::audio {

StreamPosition::StreamPosition(const StreamSnapshot& initial)
    : frames_before_block_(initial.frames_before_block),
      block_frames_(initial.block_frames),
      steady_ns_(initial.steady_ns) {}

void StreamPosition::Publish(const StreamSnapshot& snapshot) {
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  // Keeps the odd count ahead of the field stores, so a reader that catches a new field also sees
  // the count changed.
  std::atomic_thread_fence(std::memory_order_release);
  frames_before_block_.store(snapshot.frames_before_block, std::memory_order_relaxed);
  block_frames_.store(snapshot.block_frames, std::memory_order_relaxed);
  steady_ns_.store(snapshot.steady_ns, std::memory_order_relaxed);
  sequence_.store(sequence + 2, std::memory_order_release);
}

std::optional<StreamSnapshot> StreamPosition::TryRead() const {
  const uint32_t before = sequence_.load(std::memory_order_acquire);
  if (before & 1) return std::nullopt;
  StreamSnapshot snapshot;
  snapshot.frames_before_block = frames_before_block_.load(std::memory_order_relaxed);
  snapshot.block_frames = block_frames_.load(std::memory_order_relaxed);
  snapshot.steady_ns = steady_ns_.load(std::memory_order_relaxed);
  // Keeps the field loads from sliding past the second look at the count.
  std::atomic_thread_fence(std::memory_order_acquire);
  if (sequence_.load(std::memory_order_relaxed) != before) return std::nullopt;
  return snapshot;
}

}  // namespace wavelorn::platform::audio
