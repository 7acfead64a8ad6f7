#pragma once
// One board: how its protocol turns register writes into traffic on its link, and what
// it needs at start. Called from one thread at a time (the board's writer thread, or
// the opl-test command's main thread).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/board/board_device.h"
#include "platform/board/board_encoding.h"
#include "platform/board/board_link.h"

namespace wavelorn::platform::board {

struct SendResult {
  bool ok = true;
  // The board may have read the rest of the stream out of step (half a register pair
  // went): nothing sent from now on can be trusted.
  bool lost_step = false;
  std::string reason;  // when not ok
};

class BoardDriver {
 public:
  virtual ~BoardDriver() = default;

  // From opening the port to the first byte: an Arduino restarts when its serial port
  // opens, and its boot loader takes what arrives meanwhile for itself.
  virtual int64_t settle_ns() const { return 0; }
  // The board's own reset, when it has one that can be trusted, and the time to leave
  // it before the next byte.
  virtual SendResult SendResetCommand() { return {}; }
  virtual int64_t reset_pause_ns() const { return 0; }
  virtual std::string reset_description() const { return {}; }
  // Whether an address's bit 8 reaches the chip (an OPL3's second bank).
  virtual bool reaches_bank_one() const = 0;

  virtual SendResult Send(std::span<const BoardWrite> writes) = 0;
  // The bytes or line changes of one write, for the user to compare with a wiring
  // diagram ("82 40 57").
  virtual std::string Describe(const BoardWrite& write) const = 0;
  // Before the port closes: lets the last bytes leave.
  virtual void Finish() {}
  // Polled for a hangup while nothing is sent, or -1.
  virtual int hangup_fd() const { return -1; }
};

// The drivers, each over a link that a test may give it.
std::unique_ptr<BoardDriver> MakePairDriver(std::unique_ptr<ByteLine> line);
std::unique_ptr<BoardDriver> MakeThreeByteDriver(std::unique_ptr<ByteLine> line);
std::unique_ptr<BoardDriver> MakeRetroWaveDriver(std::unique_ptr<ByteLine> line);
// The driver of a protocol that runs on a byte line (all but lpt).
std::unique_ptr<BoardDriver> MakeSerialDriver(BoardProtocol protocol, std::unique_ptr<ByteLine> line);
std::unique_ptr<BoardDriver> MakeParallelDriver(std::unique_ptr<ParallelLines> lines,
                                                Pacer& pacer);

// How long each board's start-up takes, from the adapters' firmware.
inline constexpr int64_t kArduinoSettleNs = 2'000'000'000;  // boot loader after port open
inline constexpr int64_t kPairResetPauseNs = 20'000'000;    // firmware reset: ~17 ms
inline constexpr int64_t kRetroWaveResetPauseNs = 200'000'000;

}  // namespace wavelorn::platform::board
