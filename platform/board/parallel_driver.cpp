// OPL2LPT and OPL3LPT: the board is a bare bus on the parallel port's lines, so the host
// makes every strobe and every wait the chip needs itself.

#include <cstdio>
#include <string>
#include <utility>

#include "platform/board/board_driver.h"

namespace wavelorn::platform::board {
namespace {

class ParallelDriver final : public BoardDriver {
 public:
  ParallelDriver(std::unique_ptr<ParallelLines> lines, Pacer& pacer)
      : lines_(std::move(lines)), pacer_(pacer) {}
  // The OPL3LPT takes bank 1 on its A1 line; the OPL2LPT leaves it unconnected, so a
  // write meant for bank 1 lands on bank 0 there.
  bool reaches_bank_one() const override { return true; }

  SendResult Send(std::span<const BoardWrite> writes) override {
    for (const BoardWrite& write : writes) {
      const bool bank_one = (write.address & 0x100) != 0;
      // A write may not start before the chip has taken the previous data byte.
      pacer_.SleepUntilNs(ready_ns_);
      if (!Phase(static_cast<uint8_t>(write.address & 0xFF),
                 bank_one ? kLptAddressBank1 : kLptAddressBank0))
        return {false, false, lines_->reason()};
      pacer_.SleepUntilNs(pacer_.NowNs() + kLptAddressWaitNs);
      if (!Phase(write.value, kLptData)) return {false, false, lines_->reason()};
      ready_ns_ = pacer_.NowNs() + kLptDataWaitNs;
    }
    return {};
  }
  std::string Describe(const BoardWrite& write) const override {
    const auto& address = (write.address & 0x100) != 0 ? kLptAddressBank1 : kLptAddressBank0;
    char text[96];
    std::snprintf(text, sizeof text,
                  "data %02X, control %02X %02X %02X; data %02X, control %02X %02X %02X",
                  write.address & 0xFF, address[0], address[1], address[2], write.value,
                  kLptData[0], kLptData[1], kLptData[2]);
    return text;
  }
  void Finish() override { pacer_.SleepUntilNs(ready_ns_); }

 private:
  // The byte on the data lines first, then the write pulse on the control lines.
  bool Phase(uint8_t byte, const std::array<uint8_t, 3>& control) {
    if (!lines_->WriteData(byte)) return false;
    for (const uint8_t value : control)
      if (!lines_->WriteControl(value)) return false;
    return true;
  }

  std::unique_ptr<ParallelLines> lines_;
  Pacer& pacer_;
  int64_t ready_ns_ = 0;
};

}  // namespace

std::unique_ptr<BoardDriver> MakeParallelDriver(std::unique_ptr<ParallelLines> lines,
                                                Pacer& pacer) {
  return std::make_unique<ParallelDriver>(std::move(lines), pacer);
}

}  // namespace wavelorn::platform::board
