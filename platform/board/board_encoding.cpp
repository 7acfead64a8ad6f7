#include "platform/board/board_encoding.h"

#include "platform/opl_registers.h"

namespace wavelorn::platform::board {
namespace {

namespace regs = platform::opl;

constexpr uint16_t kBankOne = 0x100;
constexpr uint16_t kOpl3ModeRegister = 0x105;  // bit 0: NEW, the OPL3's own features
constexpr uint16_t kFourOperatorRegister = 0x104;
constexpr uint8_t kQuietestLevel = 0x3F;
constexpr uint8_t kFastestRelease = 0xFF;  // sustain level lowest, release fastest

bool IsLevelRegister(int reg) {
  return reg >= regs::kLevelGroup && reg < regs::kLevelGroup + 0x16;
}

void AppendBank(std::vector<BoardWrite>& image, uint16_t bank) {
  for (int reg = 0x01; reg <= 0xF5; ++reg) {
    // In bank one, 0x104 and 0x105 are the OPL3's mode registers, which StartImage sets
    // around this loop: clearing NEW here would send the rest of the bank to bank zero.
    const auto address = static_cast<uint16_t>(bank | reg);
    if (address == kFourOperatorRegister || address == kOpl3ModeRegister) continue;
    const uint8_t value = IsLevelRegister(reg) ? kQuietestLevel : 0;
    image.push_back({address, value});
  }
}

}  // namespace

void AppendPair(std::vector<uint8_t>& out, const BoardWrite& write) {
  out.push_back(static_cast<uint8_t>(write.address & 0xFF));
  out.push_back(write.value);
}

void AppendThreeByte(std::vector<uint8_t>& out, const BoardWrite& write) {
  const unsigned address = write.address & 0x3FF;
  out.push_back(static_cast<uint8_t>(kThreeByteSyncBit | (address >> 6)));
  out.push_back(static_cast<uint8_t>(((address & 0x3F) << 1) | (write.value >> 7)));
  out.push_back(static_cast<uint8_t>(write.value & 0x7F));
}

void AppendRetroWaveFrame(std::vector<uint8_t>& out, std::span<const uint8_t> payload) {
  out.push_back(kRetroWaveSelect);
  unsigned bits = 0;  // not yet sent, in the low `held` bits
  int held = 0;
  for (const uint8_t byte : payload) {
    bits = (bits << 8) | byte;
    held += 8;
    while (held >= 7) {
      held -= 7;
      out.push_back(static_cast<uint8_t>((((bits >> held) & 0x7F) << 1) | 1));
    }
    bits &= (1u << held) - 1;
  }
  if (held > 0) out.push_back(static_cast<uint8_t>((((bits << (7 - held)) & 0x7F) << 1) | 1));
  out.push_back(kRetroWaveDeselect);
}

std::vector<uint8_t> RetroWavePayload(std::span<const BoardWrite> writes) {
  std::vector<uint8_t> payload = {0x42, 0x12};
  for (const BoardWrite& write : writes) {
    const bool bank_one = (write.address & kBankOne) != 0;
    const uint8_t reg = static_cast<uint8_t>(write.address & 0xFF);
    payload.insert(payload.end(), {static_cast<uint8_t>(bank_one ? 0xE5 : 0xE1), reg,
                                   static_cast<uint8_t>(bank_one ? 0xE7 : 0xE3), write.value,
                                   0xFB, write.value});
  }
  return payload;
}

std::vector<std::vector<uint8_t>> RetroWaveStartPayloads() {
  std::vector<std::vector<uint8_t>> payloads = {{0x00}};
  for (uint8_t expander = 0x20; expander <= 0x27; ++expander) {
    const uint8_t opcode = static_cast<uint8_t>(expander << 1);
    payloads.push_back({opcode, 0x0A, 0x28, 0x28});  // addressing on, sequential off
    payloads.push_back({opcode, 0x00, 0x00, 0x00});  // both ports outputs
    payloads.push_back({opcode, 0x12, 0xFF, 0xFF});  // every line high
  }
  payloads.push_back({0x42, 0x12, 0xFE, 0x00});  // chip reset held
  payloads.push_back({0x42, 0x12, 0xFF, 0x00});  // and released
  return payloads;
}

std::vector<BoardWrite> StartImage(bool reaches_bank_one) {
  // Whatever the board played before goes quiet first: zeroing the release rates alone
  // would hold a sounding note for ever.
  std::vector<BoardWrite> image = SilenceWrites();
  if (reaches_bank_one) {
    image.push_back({kOpl3ModeRegister, 0x01});
    image.push_back({kFourOperatorRegister, 0x00});
    AppendBank(image, kBankOne);
    image.push_back({kOpl3ModeRegister, 0x00});
  }
  AppendBank(image, 0);
  return image;
}

std::vector<BoardWrite> SilenceWrites() {
  std::vector<BoardWrite> writes;
  for (int reg = regs::kLevelGroup; reg < regs::kLevelGroup + 0x16; ++reg)
    writes.push_back({static_cast<uint16_t>(reg), kQuietestLevel});
  for (int reg = regs::kSustainReleaseGroup; reg < regs::kSustainReleaseGroup + 0x16; ++reg)
    writes.push_back({static_cast<uint16_t>(reg), kFastestRelease});
  writes.push_back({static_cast<uint16_t>(regs::kRhythmRegister), 0});
  for (int channel = 0; channel < regs::kChannelCount; ++channel)
    writes.push_back({static_cast<uint16_t>(regs::kKeyOnBlockGroup + channel), 0});
  return writes;
}

}  // namespace wavelorn::platform::board
