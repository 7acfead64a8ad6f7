#pragma once
// A parallel port through Linux's ppdev (/dev/parportN), claimed for this program alone,
// as the data and control lines of an OPL2LPT or OPL3LPT. Each line change is one ioctl.

#include <memory>
#include <string>
#include <variant>

#include "platform/board/board_link.h"
#include "platform/host/file_descriptor.h"

namespace wavelorn::platform::board {

class PpdevPort final : public ParallelLines {
 public:
  // The claimed port, or the one-line reason it cannot be had.
  static std::variant<std::unique_ptr<PpdevPort>, std::string> Open(const std::string& path);
  ~PpdevPort() override;

  bool WriteData(uint8_t value) override;
  bool WriteControl(uint8_t value) override;
  std::string reason() const override { return reason_; }

 private:
  explicit PpdevPort(int fd) : fd_(fd) {}
  bool Put(unsigned long request, uint8_t value);
  FileDescriptor fd_;
  bool claimed_ = false;
  std::string reason_;
};

}  // namespace wavelorn::platform::board
