#include <algorithm>
#include <array>

#include "tracker/sound/capture/byte_sink.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {
namespace {

constexpr double kChipRateHz = 3579545.0 / 72.0;
// Codes above the register table that mean "wait": value + 1 ms, and (value + 1) * 256 ms.
constexpr uint8_t kShortDelayCode = 0x7E;
constexpr uint8_t kLongDelayCode = 0x7F;
constexpr uint8_t kHardwareOpl2 = 0;

// Registers that exist on the OPL2. Writes to the others change nothing on the chip, and
// leaving them out keeps the code table within its 7 bits.
bool ExistsOnOpl2(uint8_t reg) {
  if (reg == 0x01 || reg == 0x02 || reg == 0x03 || reg == 0x04 || reg == 0x08 || reg == 0xBD)
    return true;
  if ((reg >= 0xA0 && reg <= 0xA8) || (reg >= 0xB0 && reg <= 0xB8) || (reg >= 0xC0 && reg <= 0xC8))
    return true;
  const int group = reg & 0xE0;
  const int slot = reg & 0x1F;
  const bool operator_group =
      group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0;
  return operator_group && slot <= 0x15 && (slot & 7) < 6;
}

uint64_t ToMs(uint64_t chip_sample) {
  return static_cast<uint64_t>(static_cast<double>(chip_sample) * 1000.0 / kChipRateHz + 0.5);
}

void EmitDelay(ByteSink& data, uint64_t ms, uint32_t& pairs) {
  while (ms > 0) {
    if (ms > 256) {
      const uint64_t blocks = std::min<uint64_t>(ms / 256, 256);
      data.U8(kLongDelayCode);
      data.U8(static_cast<uint8_t>(blocks - 1));
      ms -= blocks * 256;
    } else {
      data.U8(kShortDelayCode);
      data.U8(static_cast<uint8_t>(ms - 1));
      ms = 0;
    }
    ++pairs;
  }
}

}  // namespace

std::vector<uint8_t> MakeDro(const RegisterLog& log) {
  std::array<int, 256> code_of{};
  code_of.fill(-1);
  std::vector<uint8_t> table;
  for (const TimedWrite& w : log.writes) {
    if (!ExistsOnOpl2(w.reg) || code_of[w.reg] >= 0) continue;
    code_of[w.reg] = static_cast<int>(table.size());
    table.push_back(w.reg);
  }

  ByteSink data;
  uint32_t pairs = 0;
  uint64_t now_ms = 0;
  for (const TimedWrite& w : log.writes) {
    if (code_of[w.reg] < 0) continue;
    const uint64_t at_ms = ToMs(w.chip_sample);
    if (at_ms > now_ms) {
      EmitDelay(data, at_ms - now_ms, pairs);
      now_ms = at_ms;
    }
    data.U8(static_cast<uint8_t>(code_of[w.reg]));
    data.U8(w.value);
    ++pairs;
  }
  const uint64_t total_ms = std::max(now_ms, ToMs(log.total_chip_samples));
  EmitDelay(data, total_ms - now_ms, pairs);

  ByteSink out;
  out.PutTextAppend("DBRAWOPL");
  out.U16(2);  // version 2.0
  out.U16(0);
  out.U32(pairs);
  out.U32(static_cast<uint32_t>(total_ms));
  out.U8(kHardwareOpl2);
  out.U8(0);  // commands and values interleaved
  out.U8(0);  // no compression
  out.U8(kShortDelayCode);
  out.U8(kLongDelayCode);
  out.U8(static_cast<uint8_t>(table.size()));
  for (uint8_t reg : table) out.U8(reg);
  out.Append(data);
  return out.bytes();
}

}  // namespace wavelorn::sound
