/*
 * Clears the pattern and instrument tables in place and compares instruments by their bytes.
 */
#include "song/song.h"

#include <algorithm>

namespace wavelorn::song {

void ClearPatterns(Song& song) {
  for (Pattern& pattern : song.Patterns) pattern.fill(0);
}

void ClearInstruments(Song& song) {
  for (Instrument& instrument : song.InstrumentTable) instrument.fill(0);
}

bool IsEmptyInstrument(const Instrument& instrument) {
  return std::all_of(instrument.begin(), instrument.end(), [](uint8_t b) { return b == 0; });
}

// Stops before element 11, so instruments differing only in fine tune count as the same.
bool SameSound(const Instrument& a, const Instrument& b) {
  return std::equal(a.begin(), a.begin() + 11, b.begin());
}

}  // namespace wavelorn::song
