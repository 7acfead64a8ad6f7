#pragma once
// The handover of register writes from the main thread to the audio thread: a fixed
// single-producer single-consumer ring. Neither side ever waits or allocates; the
// audio callback may therefore read it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace wavelorn::platform::audio {

// One register write and the chip sample it is due before.
struct TimedWrite {
  uint64_t due_sample = 0;
  uint8_t reg = 0;
  uint8_t value = 0;
};

class WriteQueue {
 public:
  // Room for about a second of the busiest register traffic the tracker makes (a full
  // chip reset is 569 writes); the audio thread drains writes as they fall due.
  static constexpr size_t kDefaultCapacity = 8192;

  // capacity_writes is rounded up to a power of two.
  explicit WriteQueue(size_t capacity_writes = kDefaultCapacity);
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  // Producer side. False when the ring is full; the write is then not taken.
  bool TryPush(const TimedWrite& write);

  // Consumer side. The oldest write, or null when the ring is empty. It stays in the
  // ring until Pop.
  const TimedWrite* Front() const;
  void Pop();

  size_t capacity() const { return mask_ + 1; }

 private:
  // Head and tail on their own cache lines, so the two threads do not share one.
  static constexpr size_t kLine = 64;
  const size_t mask_;
  std::unique_ptr<TimedWrite[]> slots_;
  alignas(kLine) std::atomic<size_t> head_{0};  // next slot to read; written by the consumer
  alignas(kLine) std::atomic<size_t> tail_{0};  // next slot to fill; written by the producer
};

}  // namespace wavelorn::platform::audio
