#pragma once
// The load command after the file selector: reading the chosen song, importing a DFM
// song through the converter.

#include <string>

#include "tracker/screen/services.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::song::commands {

// Loads the file of that full name into the song. The file, or the converter's scratch
// file for a DFM song, is read whole before anything of the song changes: a file that
// cannot be read or a conversion that fails shows a message and leaves the song as it
// was. Expects the screen under the selector saved in page 1.
void LoadChosenFile(Tracker& tracker, const std::string& name);

// After a load or a new song replaced a song with unsaved changes: where the copy of it
// went, or that none could be written, over the screen until a key is pressed.
void ShowReplacedSong(Tracker& tracker, const screen::ReplacedSong& replaced);

// Runs the converter on the DFM file of that name and waits for it, drawing what it
// reports of its progress window on the screen. Returns its exit status, -1 when it
// could not be run.
int RunConverter(Tracker& tracker, const std::string& name);

}  // namespace wavelorn::song::commands
