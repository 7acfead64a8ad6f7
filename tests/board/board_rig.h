#pragma once
// A board writer over a twin, and a tracker session playing a handmade song through
// the board's OPL port, with the recording port of the headless platform as the
// emulator's side: what the emulator got is what the board must get.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/board_opl_port.h"
#include "platform/board/board_writer.h"
#include "platform/board/serial_line.h"
#include "tests/board/serial_twin.h"
#include "tests/support/session.h"

namespace wavelorn::testing {

// A byte line that loses bytes on demand, as a port whose write fails part-way: after
// the next `keep` bytes, whatever pieces they leave in, the write fails and reports the
// rest of its piece as not sent.
class CuttingLine final : public platform::board::ByteLine {
 public:
  explicit CuttingLine(std::unique_ptr<platform::board::ByteLine> line) : line_(std::move(line)) {}
  platform::board::LineResult WriteAll(std::span<const uint8_t> bytes) override;
  int hangup_fd() const override { return line_->hangup_fd(); }
  void CutNext(size_t keep) { cut_keep_ = keep; }

 private:
  std::unique_ptr<platform::board::ByteLine> line_;
  std::atomic<size_t> cut_keep_{SIZE_MAX};  // bytes still to go before the cut
};

struct SerialRig {
  // settle_ns: the wait after opening (none unless a test measures it).
  explicit SerialRig(platform::board::BoardProtocol protocol,
                     std::optional<int64_t> settle_ns = 0);
  ~SerialRig();
  SerialTwin twin;
  CuttingLine* line = nullptr;  // owned by the driver
  std::atomic<bool> emulator_heard{false};
  std::unique_ptr<platform::board::BoardWriter> writer;
  int64_t opened_ns = 0;
};

// The board's writes as the twin must see them once its own start has gone by.
size_t StartWrites(platform::board::BoardProtocol protocol);

// A song of a few bars on four channels with an instrument that sounds, ready in the
// session's song.
void WriteTestSong(Session& session);

// The recorder's writes as board writes.
std::vector<platform::board::BoardWrite> AsBoardWrites(const std::vector<platform::OplWrite>& writes);
std::vector<platform::board::BoardWrite> WritesOf(const std::vector<TwinWrite>& writes,
                                                 size_t from = 0);

}  // namespace wavelorn::testing
