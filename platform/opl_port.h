#pragma once
#include <cstdint>

namespace wavelorn::platform {

// The AdLib card's two ports: 0x388 (register index, status on read) and 0x389 (data).
// One call is one complete index-then-data write; a port spaces writes in emulated time
// itself, so callers never wait.
class OplPort {
 public:
  virtual ~OplPort() = default;
  virtual void WriteRegister(uint8_t reg, uint8_t value) = 0;
  virtual uint8_t ReadStatus() = 0;
};

}  // namespace wavelorn::platform
