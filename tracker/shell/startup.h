#pragma once

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

// What the command line asks of a start, beyond the tracker's own start-up.
struct StartOptions {
  // A song to open before the first key, by its full DOS name ("C:\SONGS\A.HSC"):
  // loaded as the load command loads a chosen file, with the file selector set to its
  // drive and folder. Empty: the empty song.
  std::string song;
  // Shown on the status line from the first menu until a key is pressed or a song
  // plays; empty: nothing. How a tracker without sound says so while it runs.
  std::string sound_note;
};

// Program entry: start-up, then the main menu, which only ends by ending the program
// (ProgramEnd is thrown).
[[noreturn]] void ProgramEntry(Tracker& tracker, const StartOptions& options = {});
// Program entry's first step: the key texts everything else compares with.
void PrepareKeyTexts(Tracker& tracker);
void Initialise(Tracker& tracker);
[[noreturn]] void MainMenu(Tracker& tracker, const StartOptions& options = {});

}  // namespace wavelorn::shell
