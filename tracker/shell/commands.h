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
void QuitCommand(Tracker& tracker);
// Gives the layers below the shell the shell's procedures they call (screen::Services).
// Every tracker is connected before it runs anything.
void ConnectServices(Tracker& tracker);

}  // namespace wavelorn::shell
