#pragma once
// What a read of the status port returns, worked out on the main thread from the timer
// registers written and the time. The chip itself runs on the audio thread, a latency
// behind, so it cannot be asked.
//
// | reg  | bits | meaning                                                  |
// |------|------|----------------------------------------------------------|
// | 0x02 | 7-0  | timer 1 preset; one count is 4 chip samples (80 us)      |
// | 0x03 | 7-0  | timer 2 preset; one count is 16 chip samples (320 us)    |
// | 0x04 | 7    | clear both flags (the rest of the write is ignored)      |
// | 0x04 | 6, 5 | mask timer 1, timer 2: the flag is held clear            |
// | 0x04 | 1, 0 | start timer 2, timer 1 (a 0 to 1 change loads the preset)|
// Status: bit 7 either flag, bit 6 timer 1 overflowed, bit 5 timer 2; bits 2-1 read 1.

#include <array>
#include <cstdint>

#include "platform/opl2/ym3812.h"

namespace wavelorn::platform::audio {

class OplTimerStatus {
 public:
  // Follows a register write made at time_s (seconds on any steady scale).
  void Write(uint8_t reg, uint8_t value, double time_s);
  // The status byte at time_s, no earlier than the last write.
  uint8_t Read(double time_s) const;
  // False while both timers are stopped: the status cannot change with time.
  bool running() const { return timers_[0].running || timers_[1].running; }

 private:
  struct Timer {
    double count_s = 0;   // one count of this timer
    uint8_t preset = 0;   // as last written; used from the next start
    double period_s = 0;  // (256 - preset) counts, fixed when the timer starts
    bool running = false;
    bool masked = false;
    bool flag = false;        // overflowed before watch_from_s
    double started_s = 0;     // the preset was loaded here; overflows follow every period
    double watch_from_s = 0;  // overflows after this set the flag
    bool OverflowedBy(double time_s) const;
    void Settle(double time_s);  // folds overflows up to time_s into flag
  };
  std::array<Timer, 2> timers_{Timer{4.0 / opl2::kSampleRateHz}, Timer{16.0 / opl2::kSampleRateHz}};
};

}  // namespace wavelorn::platform::audio
