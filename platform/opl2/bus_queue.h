#pragma once
// The PC bus in front of the chip. A program that follows the card's status-port waits
// cannot make an index write sooner than 84 master clocks after the previous data write,
// nor the data write sooner than 12 clocks after its index. The queue gives every write
// the bus time it would have had, so a burst issued at one instant reaches the chip
// spread over emulated time, as on the card.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wavelorn::opl2::detail {

inline constexpr uint64_t kIndexToDataClocks = 12;
inline constexpr uint64_t kDataToIndexClocks = 84;
inline constexpr uint64_t kWriteSpacingClocks = kIndexToDataClocks + kDataToIndexClocks;

struct PendingWrite {
  uint64_t sample = 0;  // the sample before which the chip receives it
  uint8_t reg = 0;
  uint8_t value = 0;

  bool operator==(const PendingWrite&) const = default;
};

class BusQueue {
 public:
  BusQueue();

  void Clear();

  // A write issued when `now_sample` samples have been generated. Its data strobe falls at
  // the first bus time the waits allow; it is delivered before the first sample whose
  // bus phase is not earlier than that strobe (at the start of that sample a write that
  // was not held back lands exactly).
  void Push(uint64_t now_sample, uint8_t reg, uint8_t value);

  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  const PendingWrite& front() const { return ring_[head_]; }
  void PopFront();

  bool operator==(const BusQueue&) const = default;

 private:
  void Grow();

  std::vector<PendingWrite> ring_;
  size_t head_ = 0;
  size_t count_ = 0;
  uint64_t next_free_clock_ = 0;  // earliest master clock for the next data strobe
};

}  // namespace wavelorn::opl2::detail
