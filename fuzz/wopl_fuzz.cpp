// Any bytes as a WOPL bank file: the reader's properties, and never more entries than
// the banks the file's size can hold.

#include "fuzz/instrument_file_check.h"
#include "song/wopl.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string why;
  const auto read = song::ReadWopl(file, why);
  fuzz::CheckEntries(read, why, file, 32);
  if (!read) return 0;
  fuzz::Check(read->entries.size() % 128 == 0, "whole banks of 128");
  fuzz::Check(read->entries.size() * 62 <= size, "no entry the file's bytes do not hold");
  return 0;
}
