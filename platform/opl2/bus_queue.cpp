#include "platform/opl2/bus_queue.h"

#include <algorithm>

#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2::detail {
namespace {
constexpr uint64_t kClocksPerSampleU = static_cast<uint64_t>(kClocksPerSample);
// Room for a full chip reset and more; the ring only grows if a caller outruns the bus
// for longer than that.
constexpr size_t kInitialCapacity = 1024;
}  // namespace

BusQueue::BusQueue() : ring_(kInitialCapacity) {}

void BusQueue::Clear() {
  head_ = 0;
  count_ = 0;
  next_free_clock_ = 0;
}

void BusQueue::Push(uint64_t now_sample, uint8_t reg, uint8_t value) {
  const uint64_t strobe_clock = std::max(now_sample * kClocksPerSampleU, next_free_clock_);
  next_free_clock_ = strobe_clock + kWriteSpacingClocks;
  if (count_ == ring_.size()) Grow();
  const uint64_t sample = (strobe_clock + kClocksPerSampleU - 1) / kClocksPerSampleU;
  ring_[(head_ + count_) % ring_.size()] = PendingWrite{sample, reg, value};
  ++count_;
}

void BusQueue::PopFront() {
  head_ = (head_ + 1) % ring_.size();
  --count_;
}

void BusQueue::Grow() {
  std::vector<PendingWrite> bigger(ring_.size() * 2);
  for (size_t i = 0; i < count_; ++i) bigger[i] = ring_[(head_ + i) % ring_.size()];
  ring_ = std::move(bigger);
  head_ = 0;
}

}  // namespace wavelorn::opl2::detail
