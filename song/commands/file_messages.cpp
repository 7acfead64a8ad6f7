#include "song/commands/file_messages.h"

#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/tracker.h"

namespace wavelorn::filecommands {
namespace {

constexpr int kMessageRow = 24;
constexpr int kFrameInsideColumn = 21;
constexpr int kFrameInsideWidth = 38;

}  // namespace

void ShowFileMessage(Tracker& tracker, std::string_view message) {
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  screen::DrawFrame(tracker);
  screen::SetColours(tracker, 12, 4);
  const int column = kFrameInsideColumn + (kFrameInsideWidth - static_cast<int>(message.size())) / 2;
  tracker.screen().SetCursor(kMessageRow, column);
  screen::PrintLine(tracker, message);
  screen::WaitKey(tracker);
  screen::CopyPage(tracker, screen::kMessageSavePage, 0);
}

}  // namespace wavelorn::filecommands
