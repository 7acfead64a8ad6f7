#pragma once
// The OPL port of the live sound: each write is stamped with the stream clock and handed
// to the audio thread, which puts it into the chip at its place in the stream.

#include <cstdint>
#include <deque>

#include "platform/audio/opl_timer_status.h"
#include "platform/audio/stream_clock.h"
#include "platform/audio/stream_timing.h"
#include "platform/audio/write_queue.h"
#include "platform/opl_port.h"

namespace wavelorn::platform::audio {

class LiveOplPort : public OplPort {
 public:
  // With no queue the writes are dropped (no sound device), but the status port still
  // answers.
  LiveOplPort(StreamClock& clock, const StreamTiming& timing, WriteQueue* queue);

  void WriteRegister(uint8_t reg, uint8_t value) override;
  uint8_t ReadStatus() override;

  // Stops handing writes over, for good: the audio thread has gone.
  void Disconnect() { queue_ = nullptr; }

  // From the last write to the moment it is heard, in seconds: where a real chip fed
  // beside the emulator puts the same write. Kept with no sound device too.
  double last_write_delay_s() const { return last_write_delay_s_; }

 private:
  // Moves writes that found the ring full on to it, oldest first.
  void FlushOverflow();

  StreamClock& clock_;
  StreamTiming timing_;
  WriteQueue* queue_;
  // Writes that did not fit in the ring; they go first once it has room. Only a flood
  // of thousands of writes within one latency fills it.
  std::deque<TimedWrite> overflow_;
  uint64_t last_due_sample_ = 0;
  double last_write_delay_s_ = 0;
  OplTimerStatus status_;
};

}  // namespace wavelorn::platform::audio
