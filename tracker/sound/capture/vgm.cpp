/*
 * Converts timed register writes into a VGM command stream and wraps it in a header and a title
 * tag. VgmCommands turns chip time into 44100 Hz samples, fills the gaps between writes with waits
 * and notes the byte offset and time of the loop point on the way. The header needs the totals
 * that End completes and the size of the tag, so MakeVgm builds it after both, though it comes
 * first in the file.
 */
#include <algorithm>

#include "platform/cp437.h"
#include "tracker/sound/capture/byte_sink.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {
namespace {

constexpr uint32_t kVgmVersion = 0x151;
constexpr uint32_t kYm3812ClockHz = 3579545;
constexpr double kChipRateHz = kYm3812ClockHz / 72.0;
constexpr size_t kHeaderBytes = 0x80;
constexpr uint8_t kWriteCommand = 0x5A;
constexpr uint8_t kWaitCommand = 0x61;
constexpr uint8_t kShortWaitCommand = 0x70;  // 0x70 + n waits n + 1 samples
constexpr uint8_t kEndCommand = 0x66;

// Rounds an absolute time to the nearest sample: chip sample 49716 gives 44100. Waits are taken
// between such rounded times, so the error does not grow over a run.
uint64_t ToVgmSamples(uint64_t chip_sample) {
  return static_cast<uint64_t>(static_cast<double>(chip_sample) * kVgmSampleRateHz / kChipRateHz + 0.5);
}

// UTF-16LE, with the terminating zero, as the tag's strings are stored.
void Utf16String(ByteSink& out, const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t cp = platform::NextUtf8CodePoint(utf8, i);
    // Code points past 16 bits need a surrogate pair: U+1F600 leaves 0xF600 after the subtraction
    // and is stored as D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.U16(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      out.U16(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.U16(static_cast<uint16_t>(cp));
    }
  }
  out.U16(0);
}

}  // namespace

// All command bytes pass through here, which makes sizes_.bytes the offset of the next command;
// LoopIfHere relies on that.
void VgmCommands::Put(std::initializer_list<uint8_t> bytes) {
  out_.Put(std::span(bytes.begin(), bytes.size()));
  sizes_.bytes += bytes.size();
}

// Up to 16 samples fit a one-byte command, and longer waits take three bytes for up to 65535.
// 70000 samples become a wait of 65535 and one of 4465.
void VgmCommands::Wait(uint64_t samples) {
  while (samples > 0) {
    if (samples <= 16) {
      Put({static_cast<uint8_t>(kShortWaitCommand + samples - 1)});
      return;
    }
    const auto chunk = static_cast<uint16_t>(std::min<uint64_t>(samples, 0xFFFF));
    Put({kWaitCommand, static_cast<uint8_t>(chunk), static_cast<uint8_t>(chunk >> 8)});
    samples -= chunk;
  }
}

// Runs before a write is put out, while writes_ is still that write's index, so the loop point is
// met just once.
void VgmCommands::LoopIfHere() {
  if (!loop_.has_loop || writes_ != loop_.write_index) return;
  const uint64_t target = ToVgmSamples(loop_.chip_sample);
  // The wait up to the loop point goes out before the offset is taken, so a jump back lands after
  // it. The min gives a wait of 0 if the stream is already past the target.
  Wait(target - std::min(target, written_vgm_));
  written_vgm_ = std::max(written_vgm_, target);
  sizes_.loop_offset = sizes_.bytes;
  sizes_.loop_vgm_sample = written_vgm_;
}

void VgmCommands::Write(const TimedWrite& write) {
  LoopIfHere();
  const uint64_t target = ToVgmSamples(write.chip_sample);
  if (target > written_vgm_) {
    Wait(target - written_vgm_);
    written_vgm_ = target;
  }
  Put({kWriteCommand, write.reg, write.value});
  ++writes_;
}

void VgmCommands::End(uint64_t total_chip_samples) {
  // Catches a loop point that lies after the last write, where write_index equals the number of
  // writes.
  LoopIfHere();
  const uint64_t total = std::max(written_vgm_, ToVgmSamples(total_chip_samples));
  Wait(total - written_vgm_);
  written_vgm_ = total;
  Put({kEndCommand});
  sizes_.total_vgm_samples = total;
}

std::vector<uint8_t> VgmTag(const std::string& title_utf8, const std::string& notes_utf8) {
  ByteSink strings;
  // Strings are told apart by their place alone, so an empty one still writes its terminating
  // zero.
  const std::string texts[11] = {title_utf8, "", "", "",         "",        "",
                                 "",         "", "", "Wavelorn", notes_utf8};
  for (const std::string& text : texts) Utf16String(strings, text);
  ByteSink tag;
  tag.PutTextAppend("Gd3 ");
  tag.U32(0x100);
  // The length covers the strings only, not the 12 bytes of mark, version and length before them.
  tag.U32(static_cast<uint32_t>(strings.size()));
  tag.Append(strings);
  return tag.bytes();
}

std::vector<uint8_t> VgmHeader(const VgmCommands::Sizes& sizes, bool has_loop, size_t tag_bytes) {
  ByteSink out;
  out.Fill(0, kHeaderBytes);
  out.PutText(0x00, "Vgm ");
  out.PutU32(0x08, kVgmVersion);
  out.PutU32(0x34, static_cast<uint32_t>(kHeaderBytes - 0x34));
  out.PutU32(0x50, kYm3812ClockHz);
  // The tag follows the commands. The offsets below count from their own field's place: with 1000
  // command bytes the tag starts at 1128, and the field at 0x14 holds 1108.
  const uint64_t gd3_offset = kHeaderBytes + sizes.bytes;
  out.PutU32(0x04, static_cast<uint32_t>(gd3_offset + tag_bytes - 0x04));
  out.PutU32(0x14, static_cast<uint32_t>(gd3_offset - 0x14));
  out.PutU32(0x18, static_cast<uint32_t>(sizes.total_vgm_samples));
  // Without a loop both fields keep the zeros of the fill.
  if (has_loop) {
    out.PutU32(0x1C, static_cast<uint32_t>(kHeaderBytes + sizes.loop_offset - 0x1C));
    out.PutU32(0x20, static_cast<uint32_t>(sizes.total_vgm_samples - sizes.loop_vgm_sample));
  }
  return out.bytes();
}

std::vector<uint8_t> MakeVgm(const RegisterLog& log, const std::string& title_utf8) {
  MemoryOutput commands;
  VgmCommands vgm(commands, log.loop());
  for (const TimedWrite& write : log.writes) vgm.Write(write);
  vgm.End(log.total_chip_samples);
  const std::vector<uint8_t> tag = VgmTag(title_utf8);
  std::vector<uint8_t> file = VgmHeader(vgm.sizes(), log.has_loop, tag.size());
  file.insert(file.end(), commands.bytes().begin(), commands.bytes().end());
  file.insert(file.end(), tag.begin(), tag.end());
  return file;
}

}  // namespace wavelorn::sound
