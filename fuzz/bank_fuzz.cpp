// Any bytes as the instrument library file: the count ends within 0-199 and never
// beyond the entries the file holds, and a rewrite of what was read reads back as the
// same library, keeping the bytes behind the entries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "song/bank.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  auto bank = std::make_unique<song::InstrumentBank>();
  song::ReadBankFile(*bank, file);
  fuzz::Check(bank->BankCount >= 0 && bank->BankCount <= song::kMaxBankEntries,
              "the count stays within 0-199");
  fuzz::Check(size >= 2 || bank->BankCount == 0, "a file without a count has no entries");
  if (size >= 2)
    fuzz::Check(static_cast<size_t>(bank->BankCount) <=
                    (size - 2 + song::kBankEntryBytes - 1) / song::kBankEntryBytes,
                "no more entries than the file holds");

  const std::vector<uint8_t> image = song::BankFileImage(*bank, file);
  const size_t used = 2 + static_cast<size_t>(bank->BankCount) * song::kBankEntryBytes;
  fuzz::Check(image.size() == std::max(size, used), "a rewrite never shortens the file");
  if (size > used)
    fuzz::Check(std::equal(data + used, data + size, image.begin() + static_cast<long>(used)),
                "bytes behind the entries stay as they were");
  auto again = std::make_unique<song::InstrumentBank>();
  song::ReadBankFile(*again, image);
  fuzz::Check(again->BankCount == bank->BankCount, "the count survives a rewrite");
  for (int i = 1; i <= bank->BankCount; ++i) {
    fuzz::Check(again->BankInstruments[i] == bank->BankInstruments[i],
                "instruments survive a rewrite");
    std::string name = bank->BankNames[i];
    name.resize(song::kBankNameLength, ' ');
    fuzz::Check(again->BankNames[i] == name, "names survive a rewrite");
  }
  return 0;
}
