#pragma once
// The library browser: hear, edit, rename and delete the named instruments of the
// library file. Every change is written to the file at once.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

void InstrumentLibrary(Tracker& tracker);

}  // namespace wavelorn::instruments
