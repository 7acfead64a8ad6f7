#pragma once
// A real chip for the tracker's whole run: the board's writer beside the live sound,
// whose emulator shadows every write and is heard only with --opl-monitor or once the
// board is lost, and the hook that silences the board when a signal ends the program.
//
//   auto driver = OpenBoard(device);             // before the screen opens: exit 1 on failure
//   ... the front-end, the live sound, the recovery's signal hook ...
//   BoardSession board(std::move(driver), device, *sound, monitor);
//   platform.opl = &board.port();
//   ... the tracker runs; its last writes silence the chip ...
//   board.Shutdown();                            // before the recovery's hook goes
//   if (auto note = board.FarewellNote()) std::cerr << *note << '\n';

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/live_sound.h"
#include "platform/board/board_device.h"
#include "platform/board/board_opl_port.h"
#include "platform/board/board_writer.h"

namespace wavelorn::platform::board {

class BoardSession {
 public:
  // One a process: it hooks SIGHUP, SIGINT, SIGQUIT and SIGTERM (on top of the handlers
  // already there, which still run after it).
  BoardSession(std::unique_ptr<BoardDriver> driver, const BoardDevice& device,
               audio::LiveSound& sound, bool monitor);
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  OplPort& port() { return port_; }
  // Sends what is queued, silences the board, closes it and unhooks the signals.
  void Shutdown();
  // For the terminal after the run, when the board was lost on the way.
  std::optional<std::string> FarewellNote() const;

 private:
  std::string device_name_;
  BoardWriter writer_;
  BoardOplPort port_;
  bool hooked_ = false;
};

}  // namespace wavelorn::platform::board
