/*
 * Turns changes on the port's lines into the register writes an adapter would latch. A driver
 * calls WriteData and WriteControl on the object Lines() makes; when the write line falls, Pulse
 * takes the current data byte as an address or a value, as the address line says. Writes, faults
 * and shortest waits go into the ParallelTwin without a lock, so read them only after the writing
 * thread has ended.
 */
#include "tests/board/parallel_twin.h"

namespace wavelorn::testing {
namespace {

using platform::board::kLptAddressLine;
using platform::board::kLptBankLine;
using platform::board::kLptWriteLine;

class TwinLines final : public platform::board::ParallelLines {
 public:
  explicit TwinLines(ParallelTwin& twin) : twin_(twin) {}
  bool WriteData(uint8_t value) override {
    if (twin_.refuse) return false;
    if (twin_.pulsing) twin_.faults.push_back("data changed during a write pulse");
    twin_.data = value;
    return true;
  }
  bool WriteControl(uint8_t value) override {
    if (twin_.refuse) return false;
    twin_.controls.push_back(value);
    const bool was_low = (twin_.control & kLptWriteLine) == 0;
    const bool now_low = (value & kLptWriteLine) == 0;
    twin_.control = value;
    twin_.pulsing = now_low;
    // Only the fall latches a byte: 0x0D, 0x09, 0x0D makes one pulse, and a repeated low value
    // none.
    if (!was_low && now_low) Pulse();
    return true;
  }
  std::string reason() const override { return "the twin refused"; }

 private:
  void Pulse() {
    const int64_t now_ns = SteadyNowNs();
    const bool address_phase = (twin_.control & kLptAddressLine) != 0;
    const bool bank_one = (twin_.control & kLptBankLine) == 0;
    if (address_phase) {
      twin_.shortest_data_wait_ns = std::min(twin_.shortest_data_wait_ns, now_ns - twin_.last_data_ns);
      // A low bank line adds 0x100: data 0x05 latched under control 0x01 becomes address 0x105.
      twin_.address = static_cast<uint16_t>((bank_one ? 0x100 : 0) | twin_.data);
      twin_.have_address = true;
      twin_.last_address_ns = now_ns;
      return;
    }
    if (!twin_.have_address) twin_.faults.push_back("data pulse without an address");
    twin_.shortest_address_wait_ns =
        std::min(twin_.shortest_address_wait_ns, now_ns - twin_.last_address_ns);
    twin_.writes.push_back({{twin_.address, twin_.data}, now_ns});
    if (twin_.address < 0x100) twin_.chip.Write(static_cast<uint8_t>(twin_.address), twin_.data);
    twin_.have_address = false;
    twin_.last_data_ns = now_ns;
  }
  ParallelTwin& twin_;
};

}  // namespace

std::unique_ptr<platform::board::ParallelLines> ParallelTwin::Lines() {
  return std::make_unique<TwinLines>(*this);
}

}  // namespace wavelorn::testing
