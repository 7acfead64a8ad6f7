#include "platform/audio/live_opl_port.h"

#include <algorithm>

namespace wavelorn::platform::audio {

LiveOplPort::LiveOplPort(StreamClock& clock, const StreamTiming& timing, WriteQueue* queue)
    : clock_(clock), timing_(timing), queue_(queue) {}

void LiveOplPort::WriteRegister(uint8_t reg, uint8_t value) {
  const double stream_s = clock_.StreamSeconds();
  status_.Write(reg, value, stream_s);
  // Never before the previous write, so that the ring stays in time order.
  last_due_sample_ =
      std::max(last_due_sample_, timing_.DueChipSample(stream_s, clock_.TimeOfDayAt(stream_s)));
  last_write_delay_s_ = static_cast<double>(last_due_sample_) / opl2::kSampleRateHz - stream_s;
  if (queue_ == nullptr) return;
  const TimedWrite write{last_due_sample_, reg, value};
  FlushOverflow();
  if (!overflow_.empty() || !queue_->TryPush(write)) overflow_.push_back(write);
}

uint8_t LiveOplPort::ReadStatus() {
  FlushOverflow();
  // The clock is read only while a timer runs; the tracker reads status thousands of
  // times a second as its write delay.
  return status_.running() ? status_.Read(clock_.StreamSeconds()) : status_.Read(0);
}

void LiveOplPort::FlushOverflow() {
  if (queue_ == nullptr) {
    overflow_.clear();
    return;
  }
  while (!overflow_.empty() && queue_->TryPush(overflow_.front())) overflow_.pop_front();
}

}  // namespace wavelorn::platform::audio
