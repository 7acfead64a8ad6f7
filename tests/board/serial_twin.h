#pragma once
// A board on the far end of a pseudo-terminal: the test points a board driver at the
// slave's path, and a thread reads the master side as the board's firmware would,
// decoding the protocol's frames into register writes (each with the steady-clock time
// its last byte arrived) and feeding them to our own chip. It can be made nasty: drop a
// byte, stop reading, or be unplugged.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_device.h"
#include "platform/board/board_encoding.h"
#include "platform/opl2/ym3812.h"

namespace wavelorn::testing {

struct TwinWrite {
  platform::board::BoardWrite write;
  int64_t arrived_ns = 0;
};

// What the twin saw besides register writes, in order.
struct TwinEvent {
  enum Kind { kReset, kWrite, kOtherTransaction } kind = kWrite;
  int64_t arrived_ns = 0;
};

class SerialTwin {
 public:
  explicit SerialTwin(platform::board::BoardProtocol protocol);
  ~SerialTwin();
  SerialTwin(const SerialTwin&) = delete;
  SerialTwin& operator=(const SerialTwin&) = delete;

  // The device, as --opl takes it ("serial:/dev/pts/7").
  std::string device() const;
  const std::string& path() const { return path_; }

  std::vector<TwinWrite> writes() const;
  std::vector<uint8_t> bytes() const;
  std::vector<int64_t> byte_times_ns() const;
  std::vector<TwinEvent> events() const;
  // Waits (up to 10 s) until at least `count` writes have been decoded.
  bool WaitForWrites(size_t count) const;

  // The byte with this index among those received (from 0) never reaches the decoder.
  void DropByte(size_t index) { drop_index_ = index; }
  void SetStalled(bool stalled) { stalled_ = stalled; }
  // The master side closes: the board is gone.
  void Unplug();

  // Our chip as the twin's writes left it: `count` samples from now on.
  std::vector<int16_t> Render(size_t count);

 private:
  void Read();
  void Decode(uint8_t byte, int64_t now_ns);
  void Took(const platform::board::BoardWrite& write, int64_t now_ns);

  platform::board::BoardProtocol protocol_;
  int master_ = -1;  // the reader's
  int slave_ = -1;  // held open so the pty lives while the driver reopens it
  std::string path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> unplug_{false};
  std::atomic<size_t> drop_index_{SIZE_MAX};
  size_t received_ = 0;

  mutable std::mutex mutex_;
  std::vector<uint8_t> bytes_;
  std::vector<int64_t> byte_times_ns_;
  std::vector<TwinWrite> writes_;
  std::vector<TwinEvent> events_;
  opl2::Ym3812 chip_;
  // Decoder state.
  std::vector<uint8_t> frame_;
  unsigned bits_ = 0;
  int held_bits_ = 0;
  bool selected_ = false;
  std::vector<uint8_t> payload_;

  std::thread reader_;
};

int64_t SteadyNowNs();

}  // namespace wavelorn::testing
