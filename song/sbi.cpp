/*
 * Maps between the 16-byte SBI register block and our 12-byte instrument, and reads and builds
 * single-sound files around that block. Both directions use one index table, so a sound written
 * and read back comes out unchanged. The block functions also serve the IBK code. Waveforms pass
 * through here as stored; converting them is left to the callers.
 */
#include "song/sbi.h"

#include <algorithm>
#include <array>

#include "song/instrument_file_parts.h"

namespace wavelorn::song {
namespace {

constexpr size_t kNameOffset = 4;
constexpr size_t kFineTuneInBlock = 15;
// Instrument byte index (from 0) of each SBI register byte, in file order.
constexpr std::array<size_t, 11> kInstrumentIndexOfSbiByte = {1, 0, 3, 2, 5, 4, 7, 6, 10, 9, 8};

}  // namespace

// Block byte 0 goes to sound[1] and byte 1 to sound[0]; byte 8 goes to sound[10] and byte 10 to
// sound[8]. Bytes missing from a short block become 0.
Instrument SoundOfSbiBlock(std::span<const uint8_t> block) {
  Instrument sound{};
  for (size_t i = 0; i < kInstrumentIndexOfSbiByte.size(); ++i)
    sound[kInstrumentIndexOfSbiByte[i]] = parts::ByteAt(block, i);
  sound[11] = parts::ByteAt(block, kFineTuneInBlock);
  return sound;
}

void WriteSbiBlock(const Instrument& sound, std::span<uint8_t, kSbiBlockBytes> block) {
  // Clearing first leaves bytes 11-14 at 0, so NoteSbiExtras finds nothing to report in a block
  // written here.
  std::fill(block.begin(), block.end(), 0);
  for (size_t i = 0; i < kInstrumentIndexOfSbiByte.size(); ++i)
    block[i] = sound[kInstrumentIndexOfSbiByte[i]];
  block[kFineTuneInBlock] = sound[11];
}

std::optional<SbiInstrument> ReadSbi(std::span<const uint8_t> file, std::string& error) {
  // Tested before the length, so that a short file of another kind is called foreign rather than
  // cut short.
  if (!parts::StartsWith(file, kSbiSignature)) {
    error = "not an SBI instrument file (it does not start with \"SBI\" and 0x1A)";
    return std::nullopt;
  }
  if (file.size() < kSbiShortestBytes) {
    error = parts::CutShort(file.size(), "an SBI file", kSbiFileBytes);
    return std::nullopt;
  }
  auto name = parts::NameField(file, kNameOffset, kSbiNameBytes);
  if (!name) {
    error = "its name has no ending zero byte in its " + std::to_string(kSbiNameBytes) + " bytes";
    return std::nullopt;
  }
  SbiInstrument result;
  result.name = std::move(*name);
  // The padding may be missing from a file cut after its registers: it reads as 0.
  result.sound = SoundOfSbiBlock(file.subspan(kSbiBlockOffset));
  return result;
}

std::vector<uint8_t> SbiFileImage(const Instrument& sound, std::string_view name) {
  std::vector<uint8_t> image(kSbiFileBytes, 0);
  std::copy(kSbiSignature.begin(), kSbiSignature.end(), image.begin());
  // The last byte of the field stays 0, because ReadSbi refuses a name that fills it completely.
  const size_t name_length = std::min(name.size(), kSbiNameBytes - 1);
  std::copy_n(name.begin(), name_length, image.begin() + kNameOffset);
  WriteSbiBlock(sound, std::span<uint8_t, kSbiBlockBytes>(image.data() + kSbiBlockOffset,
                                                          kSbiBlockBytes));
  return image;
}

}  // namespace wavelorn::song
