#pragma once
// The pop-up of the instruments editor that takes a sound from an instrument file of
// another program (SBI, IBK, OP2, OPLI, WOPL): the file selector's box for the file,
// then the file's entries, each heard on the note keys before it is taken.

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// The extensions the box lists. What a file is, is told by its signature once chosen.
inline constexpr const char* kInstrumentFileFilter = ".SBI.IBK.OP2.OPLI.WOPL";

// True when Enter took an entry into `instrument`. Esc in the entries goes back to the
// box, Esc in the box ends the pop-up; every screen page and the song stay as they
// were. The box remembers where it walked to for its next use, apart from the song
// file selector.
bool InstrumentFilePicker(Tracker& tracker, song::Instrument& instrument);

}  // namespace wavelorn::instruments
