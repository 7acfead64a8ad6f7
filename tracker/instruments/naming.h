#pragma once
// The names shown for the song's instruments, found by looking their sounds up in the
// instrument library: the song file stores no names.

#include "tracker/instruments/naming_state.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// Rebuilds the names of instruments 0-63 from the song and the library. Draws nothing.
void NameInstruments(Tracker& tracker);

}  // namespace wavelorn::instruments
