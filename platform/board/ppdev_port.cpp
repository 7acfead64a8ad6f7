/*
 * Takes a parallel port for this process and turns each data or control byte into one ppdev ioctl.
 * Open goes from path checks to exclusive access to the claim, and only a claimed port reaches the
 * caller. A failed write leaves its text in reason_, which the driver reads after a false return.
 */
#include "platform/board/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/board/device_path.h"

namespace wavelorn::platform::board {

std::variant<std::unique_ptr<PpdevPort>, std::string> PpdevPort::Open(const std::string& path) {
  if (auto refusal = RefusePath(path, NodeKind::kParallel)) return *refusal;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno, NodeKind::kParallel);
  // The constructor is private, so make_unique cannot reach it. From here on an early return
  // destroys the port, and claimed_ is still false then, so nothing is released that was not
  // claimed.
  std::unique_ptr<PpdevPort> port(new PpdevPort(fd));
  if (isatty(fd)) return path + " is a terminal, not a parallel port";
  // Exclusive before the claim: no printer driver may share the lines meanwhile.
  if (ioctl(fd, PPEXCL) != 0 && errno == ENOTTY)
    return path + " is not a parallel port (ppdev does not know it)";
  if (ioctl(fd, PPCLAIM) != 0) {
    if (errno == ENOTTY || errno == EINVAL)
      return path + " is not a parallel port (ppdev does not know it)";
    return OpenFailure(path, errno, NodeKind::kParallel);
  }
  port->claimed_ = true;
  int mode = IEEE1284_MODE_COMPAT;
  ioctl(fd, PPSETMODE, &mode);
  int direction = 0;  // the data lines drive the board
  ioctl(fd, PPDATADIR, &direction);
  return port;
}

PpdevPort::~PpdevPort() {
  // Runs before the members are destroyed, while fd_ still holds the descriptor.
  if (claimed_) ioctl(fd_.get(), PPRELEASE);
}

bool PpdevPort::WriteData(uint8_t value) { return Put(PPWDATA, value); }
bool PpdevPort::WriteControl(uint8_t value) { return Put(PPWCONTROL, value); }

bool PpdevPort::Put(unsigned long request, uint8_t value) {
  // The ioctl takes a pointer to the byte, not its value.
  unsigned char byte = value;
  if (ioctl(fd_.get(), request, &byte) == 0) return true;
  reason_ = std::string("the port refused a write: ") + std::strerror(errno);
  return false;
}

}  // namespace wavelorn::platform::board
