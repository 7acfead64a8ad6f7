#pragma once
// A USB serial port (or any tty) as a board's byte line: raw 8N1 at 115200 baud, no flow
// control, every termios bit the byte stream depends on set or cleared explicitly (Linux
// keeps a port's settings from its last user). Writes never drop a byte: the descriptor
// is non-blocking and a full buffer is waited out with poll, up to the stall limit.

#include <memory>
#include <string>
#include <variant>

#include "platform/board/board_link.h"
#include "platform/host/file_descriptor.h"

namespace wavelorn::platform::board {

class SerialLine final : public ByteLine {
 public:
  // A device that takes no byte for this long is taken to be gone.
  static constexpr int kStallLimitMs = 1000;

  // The line, or the one-line reason it cannot be opened.
  static std::variant<std::unique_ptr<SerialLine>, std::string> Open(const std::string& path);
  ~SerialLine() override;

  LineResult WriteAll(std::span<const uint8_t> bytes) override;
  void WaitSent(int max_ms) override;
  // Waits up to half a second for the output to leave, then discards the rest, so that
  // closing never hangs on a board that stopped reading.
  void Drain() override;
  int hangup_fd() const override { return fd_.get(); }

 private:
  explicit SerialLine(int fd) : fd_(fd) {}
  FileDescriptor fd_;
};

}  // namespace wavelorn::platform::board
