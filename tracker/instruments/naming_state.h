#pragma once
// The names shown for the song's instruments (tracker/instruments/naming.h builds them).

#include <array>
#include <string>

#include "song/song.h"

namespace wavelorn::instruments {

inline constexpr size_t kDisplayNameLength = 19;
inline constexpr int kNamedInstruments = 64;

struct InstrumentNames {
  // 19 characters each. Only 0-63 are ever named; the others keep their first value.
  std::array<std::string, song::kInstrumentCount> InstrumentDisplayNames;
  InstrumentNames() { InstrumentDisplayNames.fill(std::string(kDisplayNameLength, '\0')); }
};

}  // namespace wavelorn::instruments
