/*
 * Turns the editors' shared function keys into main-menu command numbers and closes an editor for
 * one of them; the 0 that LeaveCommandFor gives for other keys tells CloseEditor that no command
 * follows.
 */
#include "tracker/screen/editor_keys.h"

#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {

using namespace screen::keys;

int LeaveCommandFor(const std::string& key) {
  if (IsExtendedKey(key, kScanF1)) return kSequenceEditorCommand;
  if (IsExtendedKey(key, kScanF2)) return kPatternEditorCommand;
  if (IsExtendedKey(key, kScanF3)) return kInstrumentsEditorCommand;
  if (IsExtendedKey(key, kScanF4)) return kInstrumentLibraryCommand;
  if (IsExtendedKey(key, kScanF9) || IsCharacterKey(key, kCtrlL) || IsCharacterKey(key, kCtrlR))
    return kLoadCommand;
  return 0;
}

void CloseEditor(Tracker& tracker, int leave_for) {
  screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
  // With 0 the field keeps its value rather than being cleared.
  if (leave_for != 0) tracker.menu.PendingCommand = leave_for;
}

}  // namespace wavelorn::screen
