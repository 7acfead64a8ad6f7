#pragma once
// The names shown for the song's instruments, found by looking their sounds up in the
// instrument library: the song file stores no names.

#include <array>
#include <string>

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

inline constexpr size_t kDisplayNameLength = 19;
inline constexpr int kNamedInstruments = 64;

struct InstrumentNames {
  // 19 characters each. Only 0-63 are ever named; the others keep their first value.
  std::array<std::string, song::kInstrumentCount> InstrumentDisplayNames;
  InstrumentNames() { InstrumentDisplayNames.fill(std::string(kDisplayNameLength, '\0')); }
};

// Rebuilds the names of instruments 0-63 from the song and the library. Draws nothing.
void NameInstruments(Tracker& tracker);

}  // namespace wavelorn::instruments
