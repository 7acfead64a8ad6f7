/*
 * Converts between the instrument library in memory and its file bytes, numbering entries from 1
 * on both sides and clamping the count to 0..199 each way.
 */
#include "song/bank.h"

#include <algorithm>

#include "song/byte_reader.h"

namespace wavelorn::song {

void ReadBankFile(InstrumentBank& bank, std::span<const uint8_t> file) {
  ByteReader reader(file);
  const int count = std::clamp<int>(reader.Int16(), 0, kMaxBankEntries);
  int i = 1;
  for (; i <= count && !reader.AtEnd(); ++i) {
    std::array<uint8_t, kBankNameLength> name{};
    reader.Read(name);
    bank.BankNames[i].assign(name.begin(), name.end());
    reader.Read(bank.BankInstruments[i]);
  }
  // The loop leaves i one past the last entry read: if the file claims 5 but ends after two
  // entries, i is 3 and the count becomes 2.
  bank.BankCount = static_cast<int16_t>(i - 1);
}

std::vector<uint8_t> BankFileImage(const InstrumentBank& bank,
                                   std::span<const uint8_t> previous_file) {
  const int count = std::clamp<int>(bank.BankCount, 0, kMaxBankEntries);
  const size_t used = 2 + static_cast<size_t>(count) * kBankEntryBytes;
  std::vector<uint8_t> image(previous_file.begin(), previous_file.end());
  // The image grows when needed but never shrinks: three entries use 2 + 81 = 83 bytes, so a
  // 100-byte previous file keeps its last 17.
  if (image.size() < used) image.resize(used, 0);
  image[0] = static_cast<uint8_t>(count & 0xFF);
  image[1] = static_cast<uint8_t>(count >> 8);
  for (int i = 1; i <= count; ++i) {
    const size_t at = 2 + static_cast<size_t>(i - 1) * kBankEntryBytes;
    std::string name = bank.BankNames[i];
    name.resize(kBankNameLength, ' ');
    std::copy(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(bank.BankInstruments[i].begin(), bank.BankInstruments[i].end(),
              image.begin() + static_cast<std::ptrdiff_t>(at + kBankNameLength));
  }
  return image;
}

}  // namespace wavelorn::song
