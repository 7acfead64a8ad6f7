/*
 * Turns the shadow's delay into a due time for each write queued to the board, and a lost board
 * into one line of text.
 */
#include "platform/board/board_opl_port.h"

#include <cmath>
#include <utility>

namespace wavelorn::platform::board {

BoardOplPort::BoardOplPort(OplPort& shadow, std::function<double()> write_delay_s,
                           BoardWriter& writer, bool no_sound, Pacer& pacer)
    : shadow_(shadow),
      write_delay_s_(std::move(write_delay_s)),
      writer_(writer),
      no_sound_(no_sound),
      pacer_(pacer) {}

void BoardOplPort::WriteRegister(uint8_t reg, uint8_t value) {
  shadow_.WriteRegister(reg, value);
  if (writer_.lost()) return;
  // Asked only after the shadow has the write, because the delay is that of its latest write; an
  // empty function means due now.
  const double delay_s = write_delay_s_ ? write_delay_s_() : 0.0;
  // A delay of 0.05 s adds 50,000,000 ns. The writer compares this with its own pacer, so both
  // must read the same clock.
  writer_.Enqueue(pacer_.NowNs() + std::llround(delay_s * 1e9), reg, value);
}

std::optional<std::string> BoardOplPort::TakeNotice() {
  // The writer gives its reason once, so later calls return nothing.
  if (auto reason = writer_.TakeLossNotice()) return BoardLostNote(*reason, no_sound_);
  return std::nullopt;
}

std::string BoardLostNote(const std::string& reason, bool no_sound) {
  return "OPL board lost: " + reason +
         (no_sound ? ". No sound device either: silence." : ". The emulator plays on.");
}

}  // namespace wavelorn::platform::board
