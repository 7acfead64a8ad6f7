// Commands whose subsystems have not landed yet: each returns at once and changes
// nothing. A command leaves this file when its own implementation arrives.

#include "song/song.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/tracker.h"

namespace wavelorn::shell {

void InstrumentsEditor(Tracker&) {}
void InstrumentLibrary(Tracker&) {}
void LoadCommand(Tracker&) {}
void SaveCommand(Tracker&) {}
void NewSongCommand(Tracker&) {}
void OptionsCommand(Tracker&) {}

// Until the library file is read, only its side effect on the song remains: the first
// 64 instruments start empty.
void LoadBank(Tracker& tracker) {
  for (int i = 0; i < 64; ++i) tracker.song.InstrumentTable[i].fill(0);
}

}  // namespace wavelorn::shell
