// Any bytes as an HSC song file: the reader must take them without reading outside
// them, and what the song is saved as must load back as the same song. A saved file
// read and saved again gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/memory_writer.h"
#include "song/hsc_file.h"

namespace {

using namespace wavelorn;

using platform::MemoryWriter;

std::vector<uint8_t> Saved(song::Song& song) {
  MemoryWriter out;
  fuzz::Check(song::WriteSongFile(song, out, nullptr) == 0, "a save to memory succeeds");
  return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto first = std::make_unique<song::Song>();
  song::ReadSongFile(*first, std::span<const uint8_t>(data, size));
  fuzz::Check(first->SongTitle.size() == 0 || first->SongTitle.size() == 24,
              "the title is empty or 24 characters");
  const std::vector<uint8_t> saved = Saved(*first);
  fuzz::Check(saved.size() >= song::kPatternsOffset + song::kPatternBytes &&
                  saved.size() <= song::kLongestSongFileBytes &&
                  (saved.size() - song::kPatternsOffset) % song::kPatternBytes == 0,
              "a saved file holds whole patterns, 1 to 50 of them");

  auto second = std::make_unique<song::Song>();
  song::ReadSongFile(*second, saved);
  fuzz::Check(second->FormatDescription == song::kNewHscDescription,
              "a saved file is of the new variant");
  fuzz::Check(second->InstrumentTable == first->InstrumentTable, "instruments survive a save");
  fuzz::Check(std::equal(second->OrderList.begin(), second->OrderList.begin() + 50,
                         first->OrderList.begin()),
              "the sequence survives a save");
  const int highest = song::HighestPattern(*first);
  for (int k = 0; k <= highest; ++k)
    fuzz::Check(second->Patterns[k] == first->Patterns[k], "saved patterns survive a save");
  fuzz::Check(second->InitialTempo == (first->InitialTempo & 0xFF), "the tempo survives a save");
  fuzz::Check(Saved(*second) == saved, "saving a loaded save gives the same bytes");
  return 0;
}
