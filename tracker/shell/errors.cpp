/*
 * Routes a run-time failure to whichever handler the tracker's single ErrorTrap slot names. A
 * handler either resumes, so RaiseError returns to the failed operation, or ends the program by
 * throwing ProgramEnd, which RunInteractive catches to shut down and pass on the exit code and
 * message. Installing a handler replaces the previous one without saving it.
 */
#include "tracker/shell/errors.h"

#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/recovery.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {
namespace {

constexpr int kFailureExitCode = 1;

void GeneralHandler(Tracker& tracker, ErrorNumber number, std::string_view file_name) {
  constexpr std::string_view kMessage = "Unknown error occured, number";
  screen::SetColours(tracker, 7, 0);
  tracker.screen().ClearScreen();
  screen::Print(tracker, kMessage);
  screen::PrintLine(tracker, screen::NumberFormat(number));
  screen::PrintLine(tracker, "Press any key to return to operating system.");
  // Before the wait: the song is safe even if the program never gets its key.
  RecoverAtEnd(tracker);
  screen::WaitKey(tracker);
  sound::ResetChip(tracker.opl(), sound::kResetAllStages);
  // The 50-row screen goes with the program; the message stays on the terminal.
  std::string message = std::string(kMessage) + " " + std::to_string(number);
  // Error 5 on A.HSC gives "Unknown error occured, number 5 (A.HSC)".
  if (!file_name.empty()) message += " (" + std::string(file_name) + ")";
  EndProgram(kFailureExitCode, std::move(message));
}

// Page 0 is saved before the frame is drawn and copied back after the key, so the message leaves
// no trace on screen; only FileErrorCode tells the caller of the failure.
void FileErrorHandler(Tracker& tracker, ErrorNumber number, int column, const char* message) {
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  screen::DrawFrame(tracker);
  screen::SetColours(tracker, 12, 4);
  tracker.screen().SetCursor(24, column);
  screen::PrintLine(tracker, message);
  screen::WaitKey(tracker);
  screen::CopyPage(tracker, screen::kMessageSavePage, 0);
  tracker.errors.FileErrorCode = number;
}

}  // namespace

void InstallHandler(Tracker& tracker, ErrorHandler handler) { tracker.errors.ErrorTrap = handler; }

void EndProgram(int exit_code, std::string message) {
  throw ProgramEnd{exit_code, std::move(message)};
}

void RaiseError(Tracker& tracker, ErrorNumber number, std::string_view file_name) {
  switch (tracker.errors.ErrorTrap) {
    // Resumes without setting FileErrorCode, which keeps its earlier value.
    case ErrorHandler::kSilentResume:
      return;
    case ErrorHandler::kDisplayAdapter:
      screen::PrintLine(
          tracker, "You need a VGA adapter and also a VGA monitor, this program uses 80x50 mode.");
      // Throws, so control cannot fall into the next case.
      EndProgram(kFailureExitCode);
    case ErrorHandler::kInvalidFileName:
      // Column 27 centres the 25 characters in 80: (80 - 25) / 2, rounded down.
      FileErrorHandler(tracker, number, 27, "Invalid filename to save.");
      return;
    case ErrorHandler::kOverwriteFailure:
      FileErrorHandler(tracker, number, 25, "Error overwriting. ReadOnly!?");
      return;
    // With no handler installed, a failure still ends the program.
    case ErrorHandler::kNone:
    case ErrorHandler::kGeneral:
      GeneralHandler(tracker, number, file_name);
  }
}

}  // namespace wavelorn::shell
