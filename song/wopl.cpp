/*
 * Turns OPLI and WOPL bytes into a list of entries with our 12-byte sounds, and writes one such
 * sound back as an OPLI file. Both readers check sizes, version and the ending zero byte of names,
 * then hand each 30-byte data block to `ReadData`, which picks out voice 1 and collects notes on
 * what is lost or altered. The first failed check fills `error` and gives nothing, even when
 * earlier entries of a bank were already read. The writer lays out its bytes by the same offsets,
 * so the two directions must change together.
 */
#include "song/wopl.h"

#include <algorithm>
#include <array>

#include "song/instrument_file_parts.h"

namespace wavelorn::song {
namespace {

// Offsets named for OPLI count from the start of the file, while the operator offsets further down
// count from the start of the data. The data closes the OPLI file: 46 + 30 = 76 bytes.
constexpr size_t kDataBytes = 30;
constexpr size_t kOpliVersionOffset = 11;
constexpr size_t kOpliPercussionOffset = 13;
constexpr size_t kOpliNameOffset = 14;
constexpr size_t kOpliDataOffset = 46;
constexpr int kOpliVersionWritten = 3;

constexpr size_t kWoplHeaderBytes = 19;
constexpr size_t kWoplBankMetaBytes = 34;
constexpr size_t kWoplNameBytes = 32;
constexpr size_t kBankInstruments = 128;
constexpr int kNewestWoplVersion = 3;

constexpr uint8_t kFourOperators = 0x01;
constexpr uint8_t kTwoVoices = 0x02;
constexpr uint8_t kBlank = 0x04;

// Operator blocks within the data: carrier 1 then modulator 1 (voice 2 follows).
constexpr size_t kCarrier1 = 10;
constexpr size_t kModulator1 = 15;

// The sound and notes of 30 bytes of instrument data. A drum plays at the key of byte
// 6; `drum_key`, when not negative, is the MIDI key a percussion bank plays it for.
ForeignInstrument ReadData(std::span<const uint8_t> data, bool drum, int drum_key) {
  ForeignInstrument entry;
  const auto b = [&data](size_t i) { return parts::ByteAt(data, i); };
  const uint8_t flags = b(7);
  // Byte 5 is a fine tune only when both voice flags are clear; with either one set it is the
  // second voice's detune, and the sound gets 0.
  const bool one_voice = (flags & (kFourOperators | kTwoVoices)) == 0;
  const size_t c = kCarrier1;
  const size_t m = kModulator1;
  // Carrier and modulator alternate, carrier first, and 0xC0 sits between the 0x80 and 0xE0 pairs.
  // Element 9, for example, is the carrier's 0xE0 from data byte 10 + 4 = 14.
  entry.sound = {b(c),     b(m),     b(c + 1), b(m + 1), b(c + 2), b(m + 2),
                 b(c + 3), b(m + 3), b(8),     b(c + 4), b(m + 4), one_voice ? b(5) : uint8_t{0}};
  parts::MakeOpl2(entry);
  entry.blank = (flags & kBlank) != 0;
  if (drum_key >= 0) entry.notes.push_back("drum for MIDI key " + std::to_string(drum_key));
  if (drum) parts::FixedNote(b(6), entry.notes);
  // A sound with both flags set gets only the four-operator note.
  if (flags & kFourOperators)
    entry.notes.push_back("four operators: the first two are kept");
  else if (flags & kTwoVoices)
    entry.notes.push_back("two voices: the second is dropped");
  // Bits 3-5 shifted down give the voice number, so flags 0x18 yield 3; zero means a melodic sound
  // and adds no note.
  if (const int rhythm = (flags >> 3) & 0x07)
    entry.notes.push_back("made for rhythm-mode voice " + std::to_string(rhythm) +
                          ", played as a melodic sound");
  parts::NoteOffset(parts::Int16Be(data, 0), entry.notes);
  return entry;
}

}  // namespace

std::optional<InstrumentFile> ReadOpli(std::span<const uint8_t> file, std::string& error) {
  // Only a shorter file is refused here; bytes after the 76th are not read.
  if (file.size() < kOpliFileBytes) {
    error = parts::CutShort(file.size(), "an OPLI instrument", kOpliFileBytes);
    return std::nullopt;
  }
  const int version = parts::Uint16Le(file, kOpliVersionOffset);
  if (version != 2 && version != 3) {
    error = "OPLI version " + std::to_string(version) + "; versions 2 and 3 are read";
    return std::nullopt;
  }
  auto name = parts::NameField(file, kOpliNameOffset, kOpliNameBytes);
  if (!name) {
    error = parts::NoZeroByte(1, kOpliNameBytes);
    return std::nullopt;
  }
  InstrumentFile result{InstrumentFormat::kOpli, {}};
  const bool drum = parts::ByteAt(file, kOpliPercussionOffset) != 0;
  // The reference stays valid because nothing more is added to `entries` after this.
  ForeignInstrument& entry =
      result.entries.emplace_back(ReadData(file.subspan(kOpliDataOffset, kDataBytes), drum, -1));
  entry.name = std::move(*name);
  entry.blank = false;  // a file of one instrument is there to be taken
  return result;
}

std::optional<InstrumentFile> ReadWopl(std::span<const uint8_t> file, std::string& error) {
  if (file.size() < kWoplHeaderBytes) {
    error = parts::CutShort(file.size(), "a WOPL header", kWoplHeaderBytes);
    return std::nullopt;
  }
  const int version = parts::Uint16Le(file, 11);
  // The upper limit matters because the layout below is worked out from the version: a newer one
  // would be measured with version 3's sizes.
  if (version < 1 || version > kNewestWoplVersion) {
    error = "WOPL version " + std::to_string(version) + "; versions 1 to 3 are read";
    return std::nullopt;
  }
  const int melodic = parts::Uint16Be(file, 13);
  const int percussion = parts::Uint16Be(file, 15);
  const int banks = melodic + percussion;
  if (banks == 0) {
    error = "a WOPL bank file with no banks in it";
    return std::nullopt;
  }
  // Checked before anything is sized from the counts, so a damaged header cannot lead to a huge
  // reservation.
  if (banks > kMostWoplBanks) {
    error = "its header counts " + std::to_string(banks) + " banks; more than " +
            std::to_string(kMostWoplBanks) + " is taken for a broken file";
    return std::nullopt;
  }
  const size_t meta_bytes = version >= 2 ? kWoplBankMetaBytes : 0;
  const size_t instrument_bytes = kWoplNameBytes + kDataBytes + (version >= 3 ? 4 : 0);
  // Version 3 with one melodic and one percussion bank: instruments start at 19 + 2 * 34 = 87 and
  // take 66 bytes each, so the file needs 87 + 256 * 66 = 16983 bytes.
  const size_t first_instrument = kWoplHeaderBytes + static_cast<size_t>(banks) * meta_bytes;
  const size_t needed = first_instrument + static_cast<size_t>(banks) * kBankInstruments *
                                               instrument_bytes;
  // The exact match also keeps every name and data slice taken in the loop inside the file.
  if (file.size() != needed) {
    error = "its counts of " + std::to_string(melodic) + " melodic and " +
            std::to_string(percussion) + " percussion banks make " + std::to_string(needed) +
            " bytes, the file has " + std::to_string(file.size());
    return std::nullopt;
  }
  InstrumentFile result{InstrumentFormat::kWopl, {}};
  const size_t count = static_cast<size_t>(banks) * kBankInstruments;
  result.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = first_instrument + i * instrument_bytes;
    auto name = parts::NameField(file, at, kWoplNameBytes);
    if (!name) {
      // Instruments are counted from 1 through all banks, not within their own bank.
      error = parts::NoZeroByte(i + 1, kWoplNameBytes);
      return std::nullopt;
    }
    // Melodic banks come first, so the index alone tells a drum. With one melodic bank, i = 163 is
    // a drum, and its key is 163 % 128 = 35.
    const bool drum = i >= static_cast<size_t>(melodic) * kBankInstruments;
    ForeignInstrument entry = ReadData(file.subspan(at + kWoplNameBytes, kDataBytes), drum,
                                       drum ? static_cast<int>(i % kBankInstruments) : -1);
    entry.name = std::move(*name);
    result.entries.push_back(std::move(entry));
  }
  return result;
}

std::vector<uint8_t> OpliFileImage(const Instrument& sound, std::string_view name) {
  // The zero fill does part of the work: it leaves the percussion byte, the flags, the note
  // offsets and voice 2's operators at 0. With the flags clear, `ReadData` takes byte 5 back as
  // the fine tune.
  std::vector<uint8_t> image(kOpliFileBytes, 0);
  std::copy(kOpliSignature.begin(), kOpliSignature.end(), image.begin());
  image[kOpliVersionOffset] = kOpliVersionWritten;
  std::copy_n(name.begin(), std::min(name.size(), kOpliNameBytes - 1),
              image.begin() + kOpliNameOffset);
  uint8_t* data = image.data() + kOpliDataOffset;
  data[5] = sound[11];  // the fine tune, in voice 2's detune (see wopl.h)
  data[8] = sound[8];
  // Positions in `sound`, listed in the register order of an operator block; they mirror the order
  // in which `ReadData` fills the sound.
  const std::array<size_t, 5> carrier = {0, 2, 4, 6, 9};    // 0x23 0x43 0x63 0x83 0xE3
  const std::array<size_t, 5> modulator = {1, 3, 5, 7, 10};  // 0x20 0x40 0x60 0x80 0xE0
  for (size_t k = 0; k < 5; ++k) {
    data[kCarrier1 + k] = sound[carrier[k]];
    data[kModulator1 + k] = sound[modulator[k]];
  }
  return image;
}

}  // namespace wavelorn::song
