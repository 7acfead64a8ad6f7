/*
 * Carries raw bytes to a serial device without blocking in write(). Open sets the terminal up and
 * empties its queues before handing the line over. WriteAll then pushes bytes until they are all
 * accepted, the device is gone or it stalls too long, and reports how many went. Accepted bytes
 * may still sit in the kernel's queue, which is what WaitSent and Drain watch.
 */
#include "platform/board/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/board/device_path.h"

namespace wavelorn::platform::board {
namespace {

// These errors become kGone, on which the drivers give up; others become kError, after which they
// may send again.
bool DeviceGone(int error_number) {
  return error_number == EIO || error_number == ENXIO || error_number == ENODEV ||
         error_number == EPIPE || error_number == EBADF;
}

// The monotonic clock does not jump when the system time is set, so the time limits hold.
int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Raw bytes both ways: no echo, no line discipline, no translation of CR or LF (a 0x0A
// value would go out as CR LF), no XON/XOFF (0x11 and 0x13 are values too), no parity,
// and bit 7 kept (it marks the sync-bit coding's frames).
bool MakeRaw(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  cfmakeraw(&modes);
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // With CRTSCTS left on, output could wait for a CTS signal that never comes; CLOCAL likewise
  // ignores the modem lines.
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  modes.c_cflag |= CS8 | CREAD | CLOCAL;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  cfsetispeed(&modes, B115200);
  cfsetospeed(&modes, B115200);
  return tcsetattr(fd, TCSANOW, &modes) == 0;
}

}  // namespace

std::variant<std::unique_ptr<SerialLine>, std::string> SerialLine::Open(const std::string& path) {
  if (auto refusal = RefusePath(path, NodeKind::kSerial)) return *refusal;
  // O_NOCTTY keeps the board from becoming the controlling terminal. O_NONBLOCK avoids waiting for
  // a carrier here and makes a full queue return EAGAIN, which WriteAll relies on.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(path, errno, NodeKind::kSerial);
  std::unique_ptr<SerialLine> line(new SerialLine(fd));
  if (!isatty(fd)) return path + " is not a serial device (it is no terminal)";
  if (!MakeRaw(fd))
    return "cannot set " + path + " to raw bytes at 115200 baud: " + std::strerror(errno);
  // Nobody else writes into the stream while it is ours (root excepted).
  ioctl(fd, TIOCEXCL);
  // Drops bytes queued before the line was made raw.
  tcflush(fd, TCIOFLUSH);
  return line;
}

// The port is shared again once closed.
SerialLine::~SerialLine() { ioctl(fd_.get(), TIOCNXCL); }

LineResult SerialLine::WriteAll(std::span<const uint8_t> bytes) {
  size_t sent = 0;
  int64_t progress_ms = MonotonicMs();
  while (sent < bytes.size()) {
    const ssize_t written = write(fd_.get(), bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<size_t>(written);
      // The limit is on time without progress, not on the whole call, so a long but moving
      // transfer is not cut off.
      progress_ms = MonotonicMs();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      const int error_number = errno;
      if (DeviceGone(error_number)) return {LineResult::kGone, sent, "the device went away"};
      return {LineResult::kError, sent, std::string("write error: ") + std::strerror(error_number)};
    }
    const int64_t waited_ms = MonotonicMs() - progress_ms;
    if (waited_ms >= kStallLimitMs)
      return {LineResult::kGone, sent,
              "it took no byte for " + std::to_string(kStallLimitMs / 1000) + " s"};
    pollfd watch{fd_.get(), POLLOUT, 0};
    // Waits only for what is left of the limit. A timeout or a signal goes round the loop, where
    // the next write or the clock decides.
    const int ready = poll(&watch, 1, static_cast<int>(kStallLimitMs - waited_ms));
    if (ready > 0 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)))
      return {LineResult::kGone, sent, "the device went away"};
  }
  return {LineResult::kDone, sent, {}};
}

void SerialLine::WaitSent(int max_ms) {
  const int64_t until_ms = MonotonicMs() + max_ms;
  int queued = 0;
  // Polls each millisecond instead of calling tcdrain(), which has no time limit.
  while (ioctl(fd_.get(), TIOCOUTQ, &queued) == 0 && queued > 0 && MonotonicMs() < until_ms) {
    timespec pause{0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

void SerialLine::Drain() {
  WaitSent(500);
  int queued = 0;
  // 500 ms at 115200 baud and ten bits a byte is about 5760 bytes; what remains is discarded, as
  // closing a terminal may itself wait for queued output.
  if (ioctl(fd_.get(), TIOCOUTQ, &queued) == 0 && queued > 0) tcflush(fd_.get(), TCOFLUSH);
}

}  // namespace wavelorn::platform::board
