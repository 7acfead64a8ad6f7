// Any bytes as an OPLI instrument: the reader's properties, and a sound it reads,
// written again by our writer, reads back the same.

#include "fuzz/instrument_file_check.h"
#include "song/wopl.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string why;
  const auto read = song::ReadOpli(file, why);
  fuzz::CheckEntries(read, why, file, song::kOpliNameBytes);
  if (!read) return 0;
  fuzz::Check(read->entries.size() == 1, "an OPLI holds one entry");
  const song::ForeignInstrument& entry = read->entries[0];
  std::string why_again;
  const auto again = song::ReadOpli(song::OpliFileImage(entry.sound, entry.name), why_again);
  fuzz::Check(again.has_value(), "our own OPLI reads back");
  fuzz::Check(again->entries[0].sound == entry.sound, "a sound survives our OPLI");
  fuzz::Check(again->entries[0].name == entry.name, "a name survives our OPLI");
  return 0;
}
