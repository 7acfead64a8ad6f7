#pragma once
// The checks a board's device node gets before it is opened, and the one-line reasons
// the user reads when it cannot be: each says what is wrong and what to do.

#include <optional>
#include <string>

namespace wavelorn::platform::board {

enum class NodeKind { kSerial, kParallel };

// Why `path` cannot be a board of this kind, without opening it: it is missing, a
// regular file, a directory, not a device, or a terminal of the user's (the one the
// tracker runs in, or a console). Nothing when it may be one.
std::optional<std::string> RefusePath(const std::string& path, NodeKind kind);

// The reason for an open(2) that failed with `error_number`. For a permission refusal it
// names the group that owns the node (dialout or lp, usually) and how to join it.
std::string OpenFailure(const std::string& path, int error_number, NodeKind kind);

}  // namespace wavelorn::platform::board
