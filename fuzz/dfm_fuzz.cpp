// Any bytes as a DFM song: the conversion stays inside its 50 patterns and 128
// instruments, reports its records in order, and what it writes as the scratch file
// loads back as the song it converted.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "converter/dfm.h"
#include "fuzz/fuzz_check.h"
#include "platform/memory_writer.h"
#include "song/hsc_file.h"

namespace {

using namespace wavelorn;

using platform::MemoryWriter;

}  // namespace

// Takes one input through convert, write and read back, all in memory. Converted values are
// range-checked first, so a later mismatch points at the file round trip.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // ConvertDfm expects a zeroed song and writes only the patterns it has records for; make_unique
  // value-initialises it.
  auto converted = std::make_unique<song::Song>();
  int last_record = 0;
  converter::ConvertDfm(
      std::span<const uint8_t>(data, size), *converted, [&](int record, int records) {
        // Counts records, not pattern numbers, so two records for the same pattern still arrive as
        // 1 then 2.
        fuzz::Check(record == last_record + 1, "records come in order");
        fuzz::Check(records >= record && records <= 255, "a record is one of at most 255");
        last_record = record;
      });
  for (int p = 0; p < song::kOrderListLength; ++p) {
    const int entry = converted->OrderList[p];
    // ConvertOrderEntry keeps 49 and turns 50 into the end marker, well inside this bound.
    fuzz::Check(entry == song::kEndOfSequence || (entry >= 0 && entry < 100),
                "order entries are below 100 or the end marker");
  }
  // An empty input reads speed 0, giving tempo 0; speeds from 23 up give 4.
  fuzz::Check(converted->InitialTempo >= 0 && converted->InitialTempo <= 4,
              "the tempo is one the speed table gives");

  MemoryWriter out;
  fuzz::Check(song::WriteSongFile(*converted, out, nullptr) == 0, "the scratch file is written");
  auto loaded = std::make_unique<song::Song>();
  song::ReadSongFile(*loaded, out.bytes);
  fuzz::Check(loaded->FormatDescription == song::kNewHscDescription, "it is of the new variant");
  fuzz::Check(loaded->InstrumentTable == converted->InstrumentTable, "instruments arrive");
  fuzz::Check(loaded->InitialTempo == converted->InitialTempo, "the tempo arrives");
  // Patterns above this number go uncompared, even if a DFM record filled them.
  const int highest = song::HighestPattern(*converted);
  for (int k = 0; k <= highest; ++k)
    fuzz::Check(loaded->Patterns[k] == converted->Patterns[k], "the played patterns arrive");
  return 0;
}
