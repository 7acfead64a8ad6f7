/*
 * Recognises the keys the editors share and carries out play, stop and closing. A key is a string
 * of one byte for a character, or a zero byte and a scan code; both matchers check the length
 * first, so an empty key matches nothing.
 */
#include "tracker/patterns/editor_keys.h"

#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/tracker.h"

namespace wavelorn::patterns {

bool IsExtendedKey(const std::string& key, uint8_t scan) {
  // Where char is signed, a code above 127 would read as negative and never match without the
  // cast.
  return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan;
}

bool IsCharacterKey(const std::string& key, char character) {
  return key.size() == 1 && key[0] == character;
}

int LeaveCommandFor(const std::string& key) {
  constexpr char kCtrlL = 12;
  constexpr char kCtrlR = 18;
  if (IsExtendedKey(key, kScanF1)) return kSequenceEditorCommand;
  if (IsExtendedKey(key, kScanF2)) return kPatternEditorCommand;
  if (IsExtendedKey(key, kScanF3)) return kInstrumentsEditorCommand;
  if (IsExtendedKey(key, kScanF4)) return kInstrumentLibraryCommand;
  if (IsExtendedKey(key, kScanF9) || IsCharacterKey(key, kCtrlL) || IsCharacterKey(key, kCtrlR))
    return kLoadCommand;
  return 0;
}

bool PlayOrStopKey(Tracker& tracker, const std::string& key) {
  if (IsExtendedKey(key, kScanF5)) {
    if (!tracker.playback.IsPlaying) shell::PlaySong(tracker);
    return true;
  }
  if (IsExtendedKey(key, kScanF8)) {
    shell::StopSong(tracker);
    return true;
  }
  return false;
}

void CloseEditor(Tracker& tracker, int leave_for) {
  screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
  // With 0, a command already pending is left as it is.
  if (leave_for != 0) tracker.menu.PendingCommand = leave_for;
}

}  // namespace wavelorn::patterns
