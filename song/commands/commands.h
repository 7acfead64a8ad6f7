#pragma once
// The tracker's song commands: loading and saving songs, the instrument library file,
// the song options and a new song. They drive the tracker's screens, keys and error trap, so they
// are built as a library of their own beside the tracker's, not into the song model the converter
// shares.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::song::commands {

// Main-menu commands 7 and 8.
void LoadCommand(Tracker& tracker);
void SaveCommand(Tracker& tracker);
// Reads the library file at start-up (creating it empty when missing) and names the
// song's instruments.
void LoadBank(Tracker& tracker);
// Writes the whole library back; editors call it after every change to the library.
// False when the file could not be written: the failure has been reported then.
bool SaveBank(Tracker& tracker);
// Main-menu commands 10 and 9: the song's title and initial tempo, and starting anew.
void SongOptions(Tracker& tracker);
void NewSong(Tracker& tracker);

}  // namespace wavelorn::song::commands
