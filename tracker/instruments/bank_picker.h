#pragma once
// The pop-up of the instruments editor that lists the library and copies the chosen
// entry into the highlighted song instrument.

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// Lists the library over the editor, on the entry chosen last time, until Esc or
// Enter. True when Enter copied an entry into `instrument`. The screen under it comes
// back on closing.
bool BankPicker(Tracker& tracker, song::Instrument& instrument);

// Brings a remembered highlight (line 1..lines, entries scrolled off above it) back onto
// an entry 1..count when entries have gone since: onto the last one, on the same line
// when the list allows. With no entries it stays where it is.
void KeepOnAnEntry(int& row, int& top, int count);

}  // namespace wavelorn::instruments
