/*
 * Tests a device node with stat() and turns a failure into one sentence for the user. RefusePath
 * runs before a port is opened and sends a failed stat() through OpenFailure, which the port
 * classes also use for their own failed open(). OpenFailure asks GroupOf for a group only when
 * permission was refused. No state is kept between calls.
 */
#include "platform/board/device_path.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace wavelorn::platform::board {
namespace {

const char* KindName(NodeKind kind) {
  return kind == NodeKind::kSerial ? "a serial device" : "a parallel port";
}

// The group a node's users need: its owner group, or the usual one when it has none.
std::string GroupOf(const std::string& path, NodeKind kind) {
  struct stat node {};
  // Group 0 is passed over, so a root:root node gets the usual name instead of advice to join
  // root's group.
  if (stat(path.c_str(), &node) == 0 && node.st_gid != 0) {
    std::array<char, 4096> buffer{};
    struct group entry {};
    struct group* found = nullptr;
    // A zero return with a null `found` means the id has no entry, so both are tested; either miss
    // falls through to the usual name.
    if (getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
      return found->gr_name;
  }
  return kind == NodeKind::kSerial ? "dialout" : "lp";
}

// Terminals a board can never be on: the controlling terminal (/dev/tty), the system
// console, the virtual consoles, and whatever terminal the tracker itself runs in.
bool IsUsersTerminal(const struct stat& node) {
  // st_rdev is the device the node stands for; st_dev would be the filesystem that holds it.
  const unsigned major_number = major(node.st_rdev);
  const unsigned minor_number = minor(node.st_rdev);
  if (major_number == 5 && minor_number <= 1) return true;  // /dev/tty, /dev/console
  // Major 4 from minor 64 up holds the real serial ports: /dev/ttyS0 is 4, 64 and passes.
  if (major_number == 4 && minor_number < 64) return true;  // /dev/tty0-63
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    // Comparing device numbers, not names, also catches a symlink to the terminal, since stat()
    // follows links.
    if (isatty(fd) && fstat(fd, &own) == 0 && S_ISCHR(own.st_mode) &&
        own.st_rdev == node.st_rdev)
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> RefusePath(const std::string& path, NodeKind kind) {
  struct stat node {};
  if (stat(path.c_str(), &node) != 0) return OpenFailure(path, errno, kind);
  const std::string not_one = std::string(", not ") + KindName(kind);
  if (S_ISDIR(node.st_mode)) return path + " is a directory" + not_one;
  if (S_ISREG(node.st_mode)) return path + " is a regular file" + not_one;
  if (!S_ISCHR(node.st_mode)) return path + " is not a device" + not_one;
  // Only after the S_ISCHR test does st_rdev hold a character device's number.
  if (IsUsersTerminal(node))
    return path + " is a terminal of yours" + not_one +
           " with a board on it: the register bytes would land on its screen";
  return std::nullopt;
}

std::string OpenFailure(const std::string& path, int error_number, NodeKind kind) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return path + " does not exist" +
             (kind == NodeKind::kSerial ? " (is the board plugged in?)"
                                        : " (is the ppdev module loaded?)");
    case EACCES:
    case EPERM: {
      const std::string group = GroupOf(path, kind);
      return "no permission to open " + path + ": join its group " + group +
             " (sudo usermod -aG " + group + " $USER, then log in again)";
    }
    case EBUSY:
      return path + " is in use by another program";
    case ENXIO:
    case ENODEV:
      return "no device answers at " + path + " (was it unplugged?)";
    default:
      return "cannot open " + path + ": " + std::strerror(error_number);
  }
}

}  // namespace wavelorn::platform::board
