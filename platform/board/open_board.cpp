/*
 * Picks the link and driver from the device's protocol, handing a failed open's reason straight
 * back to the caller.
 */
#include "platform/board/open_board.h"

#include <utility>

#include "platform/board/ppdev_port.h"
#include "platform/board/serial_line.h"

namespace wavelorn::platform::board {

std::variant<std::unique_ptr<BoardDriver>, std::string> OpenBoard(const BoardDevice& device) {
  if (device.protocol == BoardProtocol::kParallel) {
    auto opened = PpdevPort::Open(device.path);
    if (auto* reason = std::get_if<std::string>(&opened)) return std::move(*reason);
    return MakeParallelDriver(std::move(std::get<std::unique_ptr<PpdevPort>>(opened)),
                              SystemPacer());
  }
  // Every protocol but kParallel ends up here, kEmulator included, so a caller must turn that one
  // away first, as OplTestCommand does.
  auto opened = SerialLine::Open(device.path);
  if (auto* reason = std::get_if<std::string>(&opened)) return std::move(*reason);
  return MakeSerialDriver(device.protocol,
                          std::move(std::get<std::unique_ptr<SerialLine>>(opened)));
}

}  // namespace wavelorn::platform::board
