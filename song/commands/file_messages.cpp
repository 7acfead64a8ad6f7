/*
 * Shows file errors in a frame drawn over the screen and puts the screen back after a key.
 * DrawMessage only saves and draws, so its caller has to wait and restore; ShowFileMessage does
 * all three.
 */
#include "song/commands/file_messages.h"

#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::song::commands {
namespace {

constexpr int kMessageRow = 24;
constexpr int kFrameInsideColumn = 21;
constexpr int kFrameInsideWidth = 38;

}  // namespace

std::string LoadFailureMessage(platform::FileSystem& files, const std::string& name,
                               platform::ErrorNumber error) {
  if (error == platform::kPathFileAccessError) {
    const platform::FileKind kind = files.Status(name).kind;
    // A plain or missing file has no odd kind to name and gets the general text.
    if (kind != platform::FileKind::kPlain && kind != platform::FileKind::kNone)
      return std::string("Error loading. It is ") + platform::FileKindWords(kind) + "!?";
  }
  return std::string(kLoadFailure);
}

void DrawMessage(Tracker& tracker, int column, int foreground, std::string_view text) {
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  screen::DrawFrame(tracker);
  screen::SetColours(tracker, foreground, tracker.screen().background());
  tracker.screen().SetCursor(kMessageRow, column);
  screen::PrintLine(tracker, text);
}

void ShowFileMessage(Tracker& tracker, std::string_view message) {
  // A text of 27 characters starts at 21 + (38 - 27) / 2 = 26, the odd blank falling on the right.
  // The cast keeps the subtraction signed.
  const int column =
      kFrameInsideColumn + (kFrameInsideWidth - static_cast<int>(message.size())) / 2;
  DrawMessage(tracker, column, 12, message);
  screen::WaitKey(tracker);
  screen::CopyPage(tracker, screen::kMessageSavePage, 0);
}

}  // namespace wavelorn::song::commands
