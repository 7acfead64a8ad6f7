#pragma once
// Opens the device a board hangs on and puts its protocol's driver over it.

#include <memory>
#include <string>
#include <variant>

#include "platform/board/board_device.h"
#include "platform/board/board_driver.h"

namespace wavelorn::platform::board {

// The board's driver, or a one-line reason why the device cannot be one (missing, no
// permission with the group to join, not a device of the right kind).
std::variant<std::unique_ptr<BoardDriver>, std::string> OpenBoard(const BoardDevice& device);

}  // namespace wavelorn::platform::board
