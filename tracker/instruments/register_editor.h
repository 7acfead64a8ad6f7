#pragma once
// The full-screen editor of one instrument's twelve bytes, shown as 29 named parameters.

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// Edits `instrument` until Esc or Enter, both of which keep the edits: the bytes come
// back rebuilt from the parameters, so bits no parameter shows are cleared. Leaves the
// screen to the caller to restore.
void RegisterEditor(Tracker& tracker, song::Instrument& instrument);

}  // namespace wavelorn::instruments
