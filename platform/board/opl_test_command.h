#pragma once
// `wavelorn opl-test DEVICE`: plays a short scale on a board and prints every write it
// sends with its bytes (or line changes) on the link, so that a user can check wiring,
// permissions and protocol without the tracker. Single-threaded: the writes leave from
// the calling thread.

#include <ostream>
#include <string>
#include <vector>

namespace wavelorn::platform::board {

// The exit code: 0 when every write left, 1 when the device could not be opened or was
// lost, 2 for a usage error.
int OplTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace wavelorn::platform::board
