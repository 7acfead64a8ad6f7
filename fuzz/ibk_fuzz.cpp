// Any bytes as an IBK bank: the reader's properties, and a bank it reads, written again
// by our writer, reads back as the same sounds and names.

#include <vector>

#include "fuzz/instrument_file_check.h"
#include "song/ibk.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string why;
  const auto read = song::ReadIbk(file, why);
  fuzz::CheckEntries(read, why, file, song::kIbkNameCharacters + 1);
  if (!read) return 0;
  fuzz::Check(read->entries.size() == song::kIbkInstruments, "an IBK holds 128 entries");
  std::vector<song::NamedSound> sounds;
  for (const song::ForeignInstrument& entry : read->entries) sounds.push_back({entry.sound, entry.name});
  std::string why_again;
  const auto again = song::ReadIbk(song::IbkFileImage(sounds), why_again);
  fuzz::Check(again.has_value(), "our own IBK reads back");
  for (size_t i = 0; i < sounds.size(); ++i) {
    fuzz::Check(again->entries[i].sound == sounds[i].sound, "a sound survives our IBK");
    fuzz::Check(again->entries[i].name == sounds[i].name, "a name survives our IBK");
  }
  return 0;
}
