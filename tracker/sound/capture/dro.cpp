/*
 * Converts timed register writes into the two-byte code and value pairs of a DOSBox capture, with
 * waits as pairs of their own. DroCommands sends the pairs to its output as they come and gathers
 * the totals the header states. Those totals are complete once End has run, so MakeDro holds the
 * pairs in memory and builds the header last.
 */
#include <algorithm>

#include "platform/opl_registers.h"
#include "tracker/sound/capture/byte_sink.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {
namespace {

constexpr double kChipRateHz = 3579545.0 / 72.0;
// Codes above the register table that mean "wait": value + 1 ms, and (value + 1) * 256 ms.
constexpr uint8_t kShortDelayCode = 0x7E;
constexpr uint8_t kLongDelayCode = 0x7F;
constexpr uint8_t kHardwareOpl2 = 0;

// Rounds to the nearest millisecond: chip sample 49716 gives 1000.
uint64_t ToMs(uint64_t chip_sample) {
  return static_cast<uint64_t>(static_cast<double>(chip_sample) * 1000.0 / kChipRateHz + 0.5);
}

}  // namespace

void DroCommands::Pair(uint8_t code, uint8_t value) {
  const uint8_t pair[2] = {code, value};
  out_.Put(pair);
  ++sizes_.pairs;
}

// A wait of 1000 ms becomes 3 blocks of 256 (long code, value 2) and then 232 ms (short code,
// value 231). A wait of 0 writes no pair.
void DroCommands::Delay(uint64_t ms) {
  while (ms > 0) {
    if (ms > 256) {
      const uint64_t blocks = std::min<uint64_t>(ms / 256, 256);
      Pair(kLongDelayCode, static_cast<uint8_t>(blocks - 1));
      ms -= blocks * 256;
    } else {
      Pair(kShortDelayCode, static_cast<uint8_t>(ms - 1));
      ms = 0;
    }
  }
}

void DroCommands::Write(const TimedWrite& write) {
  // Writes to addresses the chip ignores change nothing, and leaving them out keeps the
  // code table within its 7 bits.
  if (!platform::opl::IsUsedRegister(write.reg)) return;
  if (code_of_[write.reg] < 0) {
    code_of_[write.reg] = static_cast<int>(sizes_.table.size());
    sizes_.table.push_back(write.reg);
  }
  // Waits are differences between rounded absolute times, so rounding errors do not add up over a
  // run. A write timed no later than now_ms_ goes out without a wait.
  const uint64_t at_ms = ToMs(write.chip_sample);
  if (at_ms > now_ms_) {
    Delay(at_ms - now_ms_);
    now_ms_ = at_ms;
  }
  Pair(static_cast<uint8_t>(code_of_[write.reg]), write.value);
}

void DroCommands::End(uint64_t total_chip_samples) {
  // The larger of the two keeps the subtraction below from wrapping when the last write lies past
  // the given length.
  sizes_.total_ms = std::max(now_ms_, ToMs(total_chip_samples));
  Delay(sizes_.total_ms - now_ms_);
  now_ms_ = sizes_.total_ms;
}

std::vector<uint8_t> DroHeader(const DroCommands::Sizes& sizes) {
  ByteSink out;
  out.PutTextAppend("DBRAWOPL");
  out.U16(2);  // version 2.0
  out.U16(0);
  out.U32(sizes.pairs);
  out.U32(static_cast<uint32_t>(sizes.total_ms));
  out.U8(kHardwareOpl2);
  out.U8(0);  // commands and values interleaved
  out.U8(0);  // no compression
  out.U8(kShortDelayCode);
  out.U8(kLongDelayCode);
  out.U8(static_cast<uint8_t>(sizes.table.size()));
  for (uint8_t reg : sizes.table) out.U8(reg);
  return out.bytes();
}

std::vector<uint8_t> MakeDro(const RegisterLog& log) {
  MemoryOutput pairs;
  DroCommands dro(pairs);
  for (const TimedWrite& write : log.writes) dro.Write(write);
  dro.End(log.total_chip_samples);
  std::vector<uint8_t> file = DroHeader(dro.sizes());
  file.insert(file.end(), pairs.bytes().begin(), pairs.bytes().end());
  return file;
}

}  // namespace wavelorn::sound
