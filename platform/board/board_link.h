#pragma once
// The two kinds of link a board hangs on, as small interfaces so that a test can put a
// twin of the board behind them: a byte line (USB serial) and a parallel port's data and
// control lines. The real ones are serial_line.h and ppdev_port.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace wavelorn::platform::board {

struct LineResult {
  enum Status {
    kDone,   // every byte was taken
    kError,  // the bytes from `sent` on were not; the line may still take more
    kGone,   // the device went away, or stopped taking bytes for too long
  };
  Status status = kDone;
  size_t sent = 0;
  std::string reason;  // for kError and kGone
};

class ByteLine {
 public:
  virtual ~ByteLine() = default;
  // Sends the bytes in order, waiting while the device's buffer is full (never longer
  // than the line's stall limit).
  virtual LineResult WriteAll(std::span<const uint8_t> bytes) = 0;
  // Waits up to max_ms for the bytes sent to have left the host.
  virtual void WaitSent(int /*max_ms*/) {}
  // Before the line closes: waits a little for the bytes sent to leave, and drops the
  // rest.
  virtual void Drain() {}
  // A descriptor that reports a hangup when polled, or -1.
  virtual int hangup_fd() const { return -1; }
};

class ParallelLines {
 public:
  virtual ~ParallelLines() = default;
  // False, with reason() set, when the port refused.
  virtual bool WriteData(uint8_t value) = 0;
  virtual bool WriteControl(uint8_t value) = 0;
  virtual std::string reason() const = 0;
};

// The steady clock and the short waits the host makes itself. Tests use the system's.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual int64_t NowNs() = 0;
  // Returns no earlier than `when_ns`.
  virtual void SleepUntilNs(int64_t when_ns) = 0;
};
Pacer& SystemPacer();

}  // namespace wavelorn::platform::board
