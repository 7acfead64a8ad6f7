/*
 * Turns an OP2 bank image into one entry per instrument. ReadOp2 settles the length once, then
 * walks the instrument records and the name table in step, handing each 36-byte record to
 * ReadInstrument, which reorders the first voice into our byte layout and notes what is dropped. A
 * single unterminated name rejects the whole bank. The signature is not tested here;
 * ReadInstrumentFile matches it before calling.
 */
#include "song/genmidi.h"

#include "song/instrument_file_parts.h"

namespace wavelorn::song {
namespace {

constexpr size_t kInstrumentsOffset = 8;
constexpr size_t kOp2EntryBytes = 36;
constexpr size_t kNamesOffset = kInstrumentsOffset + kOp2Instruments * kOp2EntryBytes;  // 6308
constexpr size_t kNameBytes = 32;
constexpr size_t kMelodic = 128;
constexpr int kFirstDrumKey = 35;

constexpr uint16_t kFixedPitch = 0x01;
constexpr uint16_t kTwoVoices = 0x04;

// A voice's 0x40 register from its two fields, each kept to its own bits.
uint8_t Level(uint8_t key_scale, uint8_t total_level) {
  return static_cast<uint8_t>((key_scale & 0xC0) | (total_level & 0x3F));
}

// `index` counts from 0 and serves only the drum note: 128 gives key 35, 174 gives key 81.
ForeignInstrument ReadInstrument(std::span<const uint8_t> at, size_t index) {
  ForeignInstrument entry;
  const int flags = parts::Uint16Le(at, 0);
  const auto voice = at.subspan(4, 16);
  const auto b = [&voice](size_t i) { return parts::ByteAt(voice, i); };
  // Our layout puts the carrier before the modulator in each register pair, while the voice stores
  // the whole modulator first, hence the crossed indices. The closing 0 is the fine tune.
  entry.sound = {b(7), b(0), Level(b(11), b(12)), Level(b(4), b(5)), b(8), b(1),
                 b(9), b(2), b(6),                b(10),             b(3), 0};
  parts::MakeOpl2(entry);
  if (index >= kMelodic)
    entry.notes.push_back("drum for MIDI key " +
                          std::to_string(kFirstDrumKey + static_cast<int>(index - kMelodic)));
  if (flags & kFixedPitch) parts::FixedNote(parts::ByteAt(at, 3), entry.notes);
  if (flags & kTwoVoices) entry.notes.push_back("two voices: the second is dropped");
  // The offset is signed: stored as 0xFFF4 it reads as -12, not 65524.
  parts::NoteOffset(parts::Int16Le(voice, 14), entry.notes);
  return entry;
}

}  // namespace

std::optional<InstrumentFile> ReadOp2(std::span<const uint8_t> file, std::string& error) {
  if (file.size() < kOp2FileBytes) {
    error = parts::CutShort(file.size(), "an OP2 bank", kOp2FileBytes);
    return std::nullopt;
  }
  InstrumentFile result{InstrumentFormat::kOp2, {}};
  result.entries.reserve(kOp2Instruments);
  for (size_t i = 0; i < kOp2Instruments; ++i) {
    auto name = parts::NameField(file, kNamesOffset + i * kNameBytes, kNameBytes);
    if (!name) {
      error = parts::NoZeroByte(i + 1, kNameBytes);
      return std::nullopt;
    }
    ForeignInstrument entry =
        ReadInstrument(file.subspan(kInstrumentsOffset + i * kOp2EntryBytes, kOp2EntryBytes), i);
    entry.name = std::move(*name);
    entry.blank = entry.name.empty() && entry.sound == Instrument{};
    result.entries.push_back(std::move(entry));
  }
  return result;
}

}  // namespace wavelorn::song
