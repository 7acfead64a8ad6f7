// Any bytes as an SBI file for `bank import`: the reader accepts exactly the files that
// start with the signature, hold at least 47 bytes (some programs write more than 52)
// and end their name within its 32 bytes, and a sound it accepts survives
// both trips it makes: into the library file and back, and out again as an SBI export.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "song/bank.h"
#include "song/sbi.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string why;
  const auto sbi = song::ReadSbi(file, why);
  const bool signed_file = size >= 4 && data[0] == 'S' && data[1] == 'B' && data[2] == 'I' &&
                           data[3] == 0x1A;
  const bool fits = size >= song::kSbiShortestBytes;
  const bool name_ends = fits && std::find(data + 4, data + 4 + song::kSbiNameBytes, 0) !=
                                     data + 4 + song::kSbiNameBytes;
  fuzz::Check(sbi.has_value() == (signed_file && fits && name_ends),
              "accepted exactly when signed, sized and its name ends");
  if (!sbi) {
    fuzz::Check(!why.empty(), "a refusal says why");
    return 0;
  }
  fuzz::Check(sbi->name.size() <= song::kSbiNameBytes, "the name stays within its field");
  fuzz::Check(sbi->name.find('\0') == std::string::npos, "the name ends at its zero byte");

  // Into the library as bank import puts it, and read back.
  auto bank = std::make_unique<song::InstrumentBank>();
  bank->BankCount = 1;
  bank->BankInstruments[1] = sbi->sound;
  std::string name = sbi->name.empty() ? std::string("untitled") : sbi->name;
  name.resize(song::kBankNameLength, ' ');
  bank->BankNames[1] = name;
  auto again = std::make_unique<song::InstrumentBank>();
  song::ReadBankFile(*again, song::BankFileImage(*bank, {}));
  fuzz::Check(again->BankCount == 1, "the library holds the imported sound");
  fuzz::Check(again->BankInstruments[1] == sbi->sound, "the sound survives the library");

  // Out again as an export, and in once more.
  const std::vector<uint8_t> image = song::SbiFileImage(sbi->sound, sbi->name);
  fuzz::Check(image.size() == song::kSbiFileBytes, "an export is a whole SBI file");
  std::string why_again;
  const auto back = song::ReadSbi(image, why_again);
  fuzz::Check(back.has_value(), "an export reads back");
  fuzz::Check(back->sound == sbi->sound, "the sound survives an export");
  fuzz::Check(back->name == sbi->name.substr(0, song::kSbiNameBytes - 1),
              "the name survives an export, cut to leave room for its zero byte");
  return 0;
}
