// The three boards on a byte line: the OPL2 Audio Board's pairs, the sync-bit coding and
// the RetroWave board's framed transactions.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/board/board_driver.h"

namespace wavelorn::platform::board {
namespace {

std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += cell;
  }
  return text;
}

SendResult Failed(const LineResult& result) { return {false, false, result.reason}; }

// How long a reset command may take to leave before its pause is counted anyway.
constexpr int kResetSentWaitMs = 100;

class PairDriver final : public BoardDriver {
 public:
  explicit PairDriver(std::unique_ptr<ByteLine> line) : line_(std::move(line)) {}
  int64_t settle_ns() const override { return kArduinoSettleNs; }
  SendResult SendResetCommand() override {
    const LineResult result = line_->WriteAll(kPairResetCommand);
    // The firmware's time starts when the command has reached it, not the host's buffer.
    line_->WaitSent(kResetSentWaitMs);
    if (result.status == LineResult::kDone) return {};
    return {false, result.sent % kPairBytes != 0, result.reason};
  }
  int64_t reset_pause_ns() const override { return kPairResetPauseNs; }
  std::string reset_description() const override {
    return "reset command " + Hex(kPairResetCommand);
  }
  // The pass-through firmware has no bank line.
  bool reaches_bank_one() const override { return false; }

  SendResult Send(std::span<const BoardWrite> writes) override {
    bytes_.clear();
    for (const BoardWrite& write : writes)
      if (write.address < 0x100) AppendPair(bytes_, write);
    size_t from = 0;
    for (;;) {
      const LineResult result = line_->WriteAll(std::span(bytes_).subspan(from));
      if (result.status == LineResult::kDone) return {};
      // Whole pairs lost only cost their writes; half a pair puts the board out of step
      // for good, since nothing in the stream says which byte is a register.
      if (result.status == LineResult::kGone || (from + result.sent) % kPairBytes != 0)
        return {false, result.status != LineResult::kGone, result.reason};
      if (from + result.sent == from) return Failed(result);
      from += result.sent;
    }
  }
  std::string Describe(const BoardWrite& write) const override {
    std::vector<uint8_t> bytes;
    AppendPair(bytes, write);
    return Hex(bytes);
  }
  void Finish() override { line_->Drain(); }
  int hangup_fd() const override { return line_->hangup_fd(); }

 private:
  std::unique_ptr<ByteLine> line_;
  std::vector<uint8_t> bytes_;
};

// Frames whose first byte marks their start: a frame cut short is dropped by the board
// at the next marker, so the driver sends the cut write again, whole, once.
class FramedDriver : public BoardDriver {
 public:
  explicit FramedDriver(std::unique_ptr<ByteLine> line) : line_(std::move(line)) {}
  bool reaches_bank_one() const override { return true; }
  void Finish() override { line_->Drain(); }
  int hangup_fd() const override { return line_->hangup_fd(); }

 protected:
  // Sends `bytes`, made of frames that each start at an offset in `starts`.
  SendResult SendFrames(const std::vector<uint8_t>& bytes, const std::vector<size_t>& starts,
                        std::span<const uint8_t> resync) {
    size_t from = 0;
    bool retried = false;
    while (from < bytes.size()) {
      const LineResult result = line_->WriteAll(std::span(bytes).subspan(from));
      if (result.status == LineResult::kDone) return {};
      if (result.status == LineResult::kGone || retried) return Failed(result);
      retried = true;
      const size_t cut_at = from + result.sent;
      size_t frame = 0;
      for (const size_t start : starts)
        if (start <= cut_at) frame = start;
      if (!resync.empty() && frame != cut_at) {
        const LineResult sync = line_->WriteAll(resync);
        if (sync.status != LineResult::kDone) return Failed(sync);
      }
      from = frame;
    }
    return {};
  }
  std::unique_ptr<ByteLine> line_;
};

class ThreeByteDriver final : public FramedDriver {
 public:
  using FramedDriver::FramedDriver;
  // An Arduino again; its reset command cannot be trusted in this coding (the firmware
  // compares the marker bit as part of the bank), so the start image does the work.
  int64_t settle_ns() const override { return kArduinoSettleNs; }

  SendResult Send(std::span<const BoardWrite> writes) override {
    bytes_.clear();
    starts_.clear();
    for (const BoardWrite& write : writes) {
      starts_.push_back(bytes_.size());
      AppendThreeByte(bytes_, write);
    }
    return SendFrames(bytes_, starts_, {});
  }
  std::string Describe(const BoardWrite& write) const override {
    std::vector<uint8_t> bytes;
    AppendThreeByte(bytes, write);
    return Hex(bytes);
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<size_t> starts_;
};

class RetroWaveDriver final : public FramedDriver {
 public:
  using FramedDriver::FramedDriver;
  SendResult SendResetCommand() override {
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;
    for (const auto& payload : RetroWaveStartPayloads()) {
      starts.push_back(bytes.size());
      AppendRetroWaveFrame(bytes, payload);
    }
    const SendResult sent = SendFrames(bytes, starts, kDeselect);
    line_->WaitSent(kResetSentWaitMs);
    return sent;
  }
  int64_t reset_pause_ns() const override { return kRetroWaveResetPauseNs; }
  std::string reset_description() const override {
    return "select sync, I/O expander set-up and the chip's reset line";
  }

  SendResult Send(std::span<const BoardWrite> writes) override {
    bytes_.clear();
    starts_.clear();
    for (size_t first = 0; first < writes.size(); first += kWritesPerTransaction) {
      batch_.assign(writes.begin() + static_cast<std::ptrdiff_t>(first),
                    writes.begin() + static_cast<std::ptrdiff_t>(
                                         std::min(writes.size(), first + kWritesPerTransaction)));
      for (BoardWrite& write : batch_) write = Filtered(write);
      starts_.push_back(bytes_.size());
      AppendRetroWaveFrame(bytes_, RetroWavePayload(batch_));
    }
    return SendFrames(bytes_, starts_, kDeselect);
  }
  std::string Describe(const BoardWrite& write) const override {
    std::vector<uint8_t> bytes;
    const BoardWrite sent = Filtered(write);
    AppendRetroWaveFrame(bytes, RetroWavePayload(std::span(&sent, 1)));
    return Hex(bytes);
  }

 private:
  // Register 0x01 is the YMF262's test register, where only 0 is safe; the waveform
  // select enable bit a YM3812 keeps there is not the OPL3's.
  static BoardWrite Filtered(BoardWrite write) {
    if (write.address == 0x01) write.value = 0;
    return write;
  }
  // A transaction's writes are taken as its bits arrive; a cut one is sent again whole,
  // so keep them short.
  static constexpr size_t kWritesPerTransaction = 64;
  static constexpr std::array<uint8_t, 1> kDeselect = {kRetroWaveDeselect};
  std::vector<uint8_t> bytes_;
  std::vector<size_t> starts_;
  std::vector<BoardWrite> batch_;
};

}  // namespace

std::unique_ptr<BoardDriver> MakePairDriver(std::unique_ptr<ByteLine> line) {
  return std::make_unique<PairDriver>(std::move(line));
}
std::unique_ptr<BoardDriver> MakeThreeByteDriver(std::unique_ptr<ByteLine> line) {
  return std::make_unique<ThreeByteDriver>(std::move(line));
}
std::unique_ptr<BoardDriver> MakeRetroWaveDriver(std::unique_ptr<ByteLine> line) {
  return std::make_unique<RetroWaveDriver>(std::move(line));
}
std::unique_ptr<BoardDriver> MakeSerialDriver(BoardProtocol protocol,
                                              std::unique_ptr<ByteLine> line) {
  switch (protocol) {
    case BoardProtocol::kSerialThreeByte:
      return MakeThreeByteDriver(std::move(line));
    case BoardProtocol::kRetroWave:
      return MakeRetroWaveDriver(std::move(line));
    default:
      return MakePairDriver(std::move(line));
  }
}

}  // namespace wavelorn::platform::board
