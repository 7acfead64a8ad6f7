/*
 * Head and tail count on without wrapping to the ring and are masked only to pick a slot, so their
 * difference is the fill level.
 */
#include "platform/audio/write_queue.h"

#include <bit>

namespace wavelorn::platform::audio {

WriteQueue::WriteQueue(size_t capacity_writes)
    : mask_(std::bit_ceil(capacity_writes < 2 ? size_t{2} : capacity_writes) - 1),
      slots_(new TimedWrite[mask_ + 1]) {}

bool WriteQueue::TryPush(const TimedWrite& write) {
  const size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) > mask_) return false;
  slots_[tail & mask_] = write;
  // Release makes the filled slot visible before the new tail that announces it.
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

const TimedWrite* WriteQueue::Front() const {
  const size_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return nullptr;
  return &slots_[head & mask_];
}

// Call only after Front gave a write; its pointer is void afterwards.
void WriteQueue::Pop() {
  head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

}  // namespace wavelorn::platform::audio
