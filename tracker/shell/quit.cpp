/*
 * Asks for confirmation and, on Y, writes an unsaved song, resets the sound chip, goes back to 25
 * text lines and ends the program through EndProgram; any other key puts the screen back and
 * returns to the caller.
 */
#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/recovery.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {

void QuitCommand(Tracker& tracker) {
  // Page 0 is saved before the frame is drawn over it, so that a refusal can restore it.
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  screen::DrawFrame(tracker);
  screen::SetColours(tracker, 12, 4);
  tracker.screen().SetCursor(24, 28);
  screen::PrintLine(tracker, "Quit Wavelorn 2.0 ?");
  screen::WaitKey(tracker);
  // Only a capital Y in LastKey goes on; everything else counts as a refusal.
  if (tracker.keys.LastKey != "Y") {
    screen::CopyPage(tracker, screen::kMessageSavePage, 0);
    return;
  }
  // No question more: a song with unsaved changes is written before it ends, and the
  // line after the farewell says where.
  const std::string kept = KeepQuittingSong(tracker);
  sound::ResetChip(tracker.opl(), sound::kResetAllStages);
  platform::SwitchTextMode(*tracker.platform.display, tracker.screen(), 25);
  screen::SetColours(tracker, 7, 0);
  screen::PrintLine(tracker, "Thank you for using Wavelorn version 2.0");
  screen::SetColours(tracker, 10, 0);
  screen::PrintLine(tracker, "If you wish to contact me, here are my email adresses:");
  screen::SetColours(tracker, 14, 0);
  screen::PrintLine(tracker, "team@wavelorn.invalid  bugs@wavelorn.invalid");
  screen::PrintLine(tracker, "");
  screen::PrintLine(tracker, "");
  // kept is empty when nothing was unsaved.
  EndProgram(0, kept);
}

}  // namespace wavelorn::shell
