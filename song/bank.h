#pragma once
// The instrument library: up to 199 named instruments, kept apart from any song in the
// file "WAVELORN.BNK".
//
// | offset           | bytes | content                                   |
// |------------------|-------|-------------------------------------------|
// | 0                | 2     | N, entries, 16-bit signed little-endian   |
// | 2 + 27 (i - 1)   | 15    | name of entry i (1..N), padded with blanks|
// | 17 + 27 (i - 1)  | 12    | the instrument bytes of entry i           |
//
// Bytes behind the last entry are ignored; a rewrite leaves them as they were.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.h"

namespace wavelorn::song {

inline constexpr int kBankSlots = 200;
inline constexpr int kMaxBankEntries = 199;
inline constexpr size_t kBankNameLength = 15;
inline constexpr size_t kBankEntryBytes = kBankNameLength + kInstrumentBytes;  // 27
inline constexpr std::string_view kBankFileName = "WAVELORN.BNK";
// More than any count could ask for: no library file makes a reader hold more.
inline constexpr size_t kLongestBankFileBytes = 2 + 32767 * kBankEntryBytes;

struct InstrumentBank {
  // Entries 1..BankCount; slot 0 is never used.
  std::array<Instrument, kBankSlots> BankInstruments{};
  std::array<std::string, kBankSlots> BankNames{};  // 15 characters each
  int16_t BankCount = 0;
};

// Fills the library from a file image. The count is cut to 0..199 and to the entries
// the file actually holds (an entry cut short reads its missing bytes as 0).
void ReadBankFile(InstrumentBank& bank, std::span<const uint8_t> file);
// The file image of the library, laid over the previous file's bytes so that what lies
// behind the entries stays as it was.
std::vector<uint8_t> BankFileImage(const InstrumentBank& bank,
                                   std::span<const uint8_t> previous_file);

}  // namespace wavelorn::song
