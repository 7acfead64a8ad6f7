#pragma once
// The shell's own commands (play, stop, fast-forward, quit) and the dispatch of the main
// menu's commands by number; the editors and the song commands are declared with them.

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

void RunCommand(Tracker& tracker, int command);

void PlaySong(Tracker& tracker);
void StopSong(Tracker& tracker);
void FastForwardKey(Tracker& tracker);
// What F5 and F8 do in the editors and dialogs: F5 starts the song unless it plays
// already; F8 stops it. True when the key was one of the two.
bool PlayOrStopKey(Tracker& tracker, const std::string& key);
void QuitCommand(Tracker& tracker);

}  // namespace wavelorn::shell
