/*
 * Converts between an SBI file image and a 12-byte instrument with its name. Reading checks the
 * signature, then both length limits, and only then takes name, registers and fine tune from their
 * fixed offsets. One index table serves both directions, so an exported sound reads back with the
 * same twelve bytes.
 */
#include "song/sbi.h"

#include <algorithm>
#include <array>

#include "song/byte_reader.h"

namespace wavelorn::song {
namespace {

constexpr std::array<uint8_t, 4> kSignature = {'S', 'B', 'I', 0x1A};
constexpr size_t kNameOffset = 4;
constexpr size_t kRegistersOffset = 36;
constexpr size_t kFineTuneOffset = 51;
// Instrument byte index (from 0) of each SBI register byte, in file order.
constexpr std::array<size_t, 11> kInstrumentIndexOfSbiByte = {1, 0, 3, 2, 5, 4, 7, 6, 10, 9, 8};

}  // namespace

std::optional<SbiInstrument> ReadSbi(std::span<const uint8_t> file, std::string& error) {
  // The size is tested first because `std::equal` would read past the end of a file shorter than
  // the signature.
  if (file.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    error = "not an SBI instrument file (it does not start with \"SBI\" and 0x1A)";
    return std::nullopt;
  }
  if (file.size() < kSbiShortestBytes) {
    error = "cut short: " + std::to_string(file.size()) + " bytes, an SBI file has " +
            std::to_string(kSbiFileBytes);
    return std::nullopt;
  }
  if (file.size() > kSbiFileBytes) {
    error = "too long for an SBI instrument file: " + std::to_string(file.size()) +
            " bytes, an SBI file has " + std::to_string(kSbiFileBytes);
    return std::nullopt;
  }
  ByteReader reader(file);
  reader.Skip(kNameOffset);
  SbiInstrument result;
  for (size_t i = 0; i < kSbiNameBytes; ++i) {
    const uint8_t ch = reader.Byte();
    if (ch == 0) break;
    result.name += static_cast<char>(ch);
  }
  // Starts again from the file's beginning: the name loop stops at a zero byte, so where `reader`
  // stands depends on the name's length.
  ByteReader registers(file);
  registers.Skip(kRegistersOffset);
  // Offset 36 goes to element 1 and offset 37 to element 0. The table names elements 0-10 once
  // each, which leaves element 11 for the fine tune.
  for (size_t index : kInstrumentIndexOfSbiByte) result.sound[index] = registers.Byte();
  // The padding may be missing from a file cut after its registers: it reads as 0.
  ByteReader tune(file);
  tune.Skip(kFineTuneOffset);
  result.sound[11] = tune.Byte();
  return result;
}

std::vector<uint8_t> SbiFileImage(const Instrument& sound, std::string_view name) {
  std::vector<uint8_t> image(kSbiFileBytes, 0);
  std::copy(kSignature.begin(), kSignature.end(), image.begin());
  // A 40-byte name is cut to 31 bytes at offsets 4-34, and offset 35 keeps the zero from the
  // image's initial fill.
  const size_t name_length = std::min(name.size(), kSbiNameBytes - 1);
  std::copy_n(name.begin(), name_length, image.begin() + kNameOffset);
  for (size_t i = 0; i < kInstrumentIndexOfSbiByte.size(); ++i)
    image[kRegistersOffset + i] = sound[kInstrumentIndexOfSbiByte[i]];
  image[kFineTuneOffset] = sound[11];
  return image;
}

}  // namespace wavelorn::song
