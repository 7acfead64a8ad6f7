#pragma once
// The OPL port with a real chip behind it: each write goes to the emulator (the shadow
// of the board's registers, heard only if asked for) and is queued for the board, due
// when the emulator's copy of it is heard. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/board/board_writer.h"
#include "platform/opl_port.h"

namespace wavelorn::platform::board {

class BoardOplPort final : public OplPort {
 public:
  // write_delay_s: seconds from a write to the shadow's sound of it, asked after each
  // write. no_sound: there is no emulator sound to fall back to.
  BoardOplPort(OplPort& shadow, std::function<double()> write_delay_s, BoardWriter& writer,
               bool no_sound, Pacer& pacer = SystemPacer());

  void WriteRegister(uint8_t reg, uint8_t value) override;
  // The status register is the shadow's: the boards cannot be read.
  uint8_t ReadStatus() override { return shadow_.ReadStatus(); }
  // Once the board is lost: a line for the status line.
  std::optional<std::string> TakeNotice() override;

 private:
  OplPort& shadow_;
  std::function<double()> write_delay_s_;
  BoardWriter& writer_;
  bool no_sound_;
  Pacer& pacer_;
};

// What the status line says when the board is given up for `reason`.
std::string BoardLostNote(const std::string& reason, bool no_sound);

}  // namespace wavelorn::platform::board
