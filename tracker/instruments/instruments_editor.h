#pragma once
// The list of the song's first 64 instruments: hear, edit, fetch from and add to the
// library.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

void InstrumentsEditor(Tracker& tracker);

}  // namespace wavelorn::instruments
