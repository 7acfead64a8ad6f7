#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace wavelorn::platform {

// The AdLib card's two ports: 0x388 (register index, status on read) and 0x389 (data).
// One call is one complete index-then-data write; a port spaces writes in emulated time
// itself, so callers never wait.
class OplPort {
 public:
  virtual ~OplPort() = default;
  virtual void WriteRegister(uint8_t reg, uint8_t value) = 0;
  virtual uint8_t ReadStatus() = 0;
  // Something the user must hear of, once: a real chip behind the port went away and
  // the sound goes on without it. The playback poll asks; most ports never have any.
  virtual std::optional<std::string> TakeNotice() { return std::nullopt; }
};

}  // namespace wavelorn::platform
