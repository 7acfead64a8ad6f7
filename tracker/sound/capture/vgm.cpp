#include <algorithm>

#include "tracker/sound/capture/byte_sink.h"
#include "tracker/sound/capture/register_log.h"

namespace wavelorn::sound {
namespace {

constexpr uint32_t kVgmVersion = 0x151;
constexpr uint32_t kYm3812ClockHz = 3579545;
constexpr double kChipRateHz = kYm3812ClockHz / 72.0;
constexpr double kVgmRateHz = 44100.0;
constexpr size_t kHeaderBytes = 0x80;

uint64_t ToVgmSamples(uint64_t chip_sample) {
  return static_cast<uint64_t>(static_cast<double>(chip_sample) * kVgmRateHz / kChipRateHz + 0.5);
}

void EmitWait(ByteSink& out, uint64_t samples) {
  while (samples > 0) {
    if (samples <= 16) {
      out.U8(static_cast<uint8_t>(0x70 + samples - 1));
      return;
    }
    const auto chunk = static_cast<uint16_t>(std::min<uint64_t>(samples, 0xFFFF));
    out.U8(0x61);
    out.U16(chunk);
    samples -= chunk;
  }
}

// UTF-16LE, with the terminating zero, as the tag's strings are stored.
void Utf16String(ByteSink& out, const std::string& utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = lead;
    size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
      cp = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      cp = lead & 0x1F;
    }
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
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

std::vector<uint8_t> MakeVgm(const RegisterLog& log, const std::string& title_utf8) {
  ByteSink out;
  out.Fill(0, kHeaderBytes);
  out.PutText(0x00, "Vgm ");
  out.PutU32(0x08, kVgmVersion);
  out.PutU32(0x34, static_cast<uint32_t>(kHeaderBytes - 0x34));
  out.PutU32(0x50, kYm3812ClockHz);

  uint64_t written_vgm = 0;  // samples already waited, in VGM time
  size_t loop_offset = 0;
  uint64_t loop_vgm_sample = 0;
  for (size_t i = 0; i <= log.writes.size(); ++i) {
    const bool at_end = i == log.writes.size();
    if (log.has_loop && i == log.loop_write_index) {
      const uint64_t target = ToVgmSamples(log.loop_chip_sample);
      EmitWait(out, target - std::min(target, written_vgm));
      written_vgm = std::max(written_vgm, target);
      loop_offset = out.size();
      loop_vgm_sample = written_vgm;
    }
    if (at_end) break;
    const uint64_t target = ToVgmSamples(log.writes[i].chip_sample);
    if (target > written_vgm) {
      EmitWait(out, target - written_vgm);
      written_vgm = target;
    }
    out.U8(0x5A);
    out.U8(log.writes[i].reg);
    out.U8(log.writes[i].value);
  }
  const uint64_t total = std::max(written_vgm, ToVgmSamples(log.total_chip_samples));
  EmitWait(out, total - written_vgm);
  out.U8(0x66);

  const size_t gd3_offset = out.size();
  ByteSink tag;
  const std::string strings[11] = {title_utf8, "", "", "", "", "", "", "", "", "Wavelorn", ""};
  for (const std::string& text : strings) Utf16String(tag, text);
  out.PutTextAppend("Gd3 ");
  out.U32(0x100);
  out.U32(static_cast<uint32_t>(tag.size()));
  out.Append(tag);

  out.PutU32(0x04, static_cast<uint32_t>(out.size() - 0x04));
  out.PutU32(0x14, static_cast<uint32_t>(gd3_offset - 0x14));
  out.PutU32(0x18, static_cast<uint32_t>(total));
  if (log.has_loop) {
    out.PutU32(0x1C, static_cast<uint32_t>(loop_offset - 0x1C));
    out.PutU32(0x20, static_cast<uint32_t>(total - loop_vgm_sample));
  }
  return out.bytes();
}

}  // namespace wavelorn::sound
