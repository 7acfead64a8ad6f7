#pragma once
// The commands the main menu dispatches, by number, and the start-up steps that other
// subsystems provide.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

void RunCommand(Tracker& tracker, int command);

void PlaySong(Tracker& tracker);
void StopSong(Tracker& tracker);
void FastForwardKey(Tracker& tracker);
void QuitCommand(Tracker& tracker);

// Commands and steps of subsystems that are still to come return at once and change
// nothing until they land.
void SequenceEditor(Tracker& tracker);
void PatternEditor(Tracker& tracker);
void InstrumentsEditor(Tracker& tracker);
void InstrumentLibrary(Tracker& tracker);
void LoadCommand(Tracker& tracker);
void SaveCommand(Tracker& tracker);
void NewSongCommand(Tracker& tracker);
void OptionsCommand(Tracker& tracker);
void DetectDrives(Tracker& tracker);
void LoadBank(Tracker& tracker);

}  // namespace wavelorn::shell
