#pragma once
// The full-screen editor of one instrument's twelve bytes, shown as 29 named parameters.

#include <string_view>

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// Edits `instrument` until Esc or Enter, both of which keep the edits: the bytes come
// back rebuilt from the parameters, so bits no parameter shows are cleared. Leaves the
// screen to the caller to restore. `what_is_open` says which instrument it is, for the
// help pop-up (Alt+H).
void RegisterEditor(Tracker& tracker, song::Instrument& instrument,
                    std::string_view what_is_open = {});

}  // namespace wavelorn::instruments
