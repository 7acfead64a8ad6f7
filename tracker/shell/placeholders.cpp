// Commands whose subsystems have not landed yet: each returns at once and changes
// nothing. A command leaves this file when its own implementation arrives.

#include "song/song.h"
#include "tracker/screen/screen.h"
#include "tracker/selector/file_selector.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/tracker.h"

namespace wavelorn::shell {

void SequenceEditor(Tracker&) {}
void PatternEditor(Tracker&) {}
void InstrumentsEditor(Tracker&) {}
void InstrumentLibrary(Tracker&) {}
void NewSongCommand(Tracker&) {}
void OptionsCommand(Tracker&) {}

// Until drives are probed, start-up only gets the screen into the state the probe
// leaves it in: 80x25 colour text, cleared, 7 on 0, cursor home.
void DetectDrives(Tracker& tracker) {
  InstallHandler(tracker, ErrorHandler::kSilentResume);
  tracker.screen().SetMode(25);
  screen::SetColours(tracker, 7, 0);
  tracker.screen().ClearScreen();
}

void ResetPatternView(Tracker&) {}

}  // namespace wavelorn::shell

namespace wavelorn::selector {

// Until the dialog lands it saves the screen as the dialog does and chooses nothing.
void FileSelector(Tracker& tracker, int, int, std::string&) {
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
}

}  // namespace wavelorn::selector
