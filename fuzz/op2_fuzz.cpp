// Any bytes as an OP2 bank: the reader's properties, 175 entries when it reads one.

#include "fuzz/instrument_file_check.h"
#include "song/genmidi.h"

using namespace wavelorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string why;
  const auto read = song::ReadOp2(file, why);
  fuzz::CheckEntries(read, why, file, 32);
  if (read) fuzz::Check(read->entries.size() == song::kOp2Instruments, "an OP2 holds 175 entries");
  return 0;
}
