#pragma once
// The commands the main menu dispatches, by number, and the start-up steps that other
// subsystems provide.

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

// Commands and steps of subsystems that are still to come return at once and change
// nothing until they land.
void InstrumentsEditor(Tracker& tracker);
void InstrumentLibrary(Tracker& tracker);
void NewSongCommand(Tracker& tracker);
void OptionsCommand(Tracker& tracker);
void DetectDrives(Tracker& tracker);

}  // namespace wavelorn::shell
