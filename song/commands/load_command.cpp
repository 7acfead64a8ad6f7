/*
 * Takes a song from the file selector to the playing tracker. The chosen file is read into a
 * buffer, and a DFM song is passed through the converter, whose output takes the buffer's place.
 * Only then is the old song kept, the new one parsed over it, and the chip, screen and playback
 * brought in line. The screen pages matter throughout: page 1 holds the screen from before the
 * selector, while the message page serves the boxes drawn on top.
 */
#include "song/commands/load_command.h"

#include <vector>

#include "song/commands/commands.h"
#include "song/commands/file_messages.h"
#include "song/converter_link.h"
#include "platform/host_names.h"
#include "song/hsc_file.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/selector/file_selector.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::song::commands {
namespace {

constexpr int kSelectorTop = 15;
constexpr int kSelectorLeft = 13;

// The box that says where a replaced song went: rows 23-26 across the screen, wide
// enough for a path.
constexpr int kReplacedTop = 23;
constexpr int kReplacedLeft = 2;
constexpr int kReplacedInside = 76;
constexpr int kReplacedText = 74;  // a blank either side

// Colours persist between operations, so a print uses whatever the last colours line set.
void Perform(platform::TextScreen& screen, const song::ScreenOperation& operation) {
  switch (operation.kind) {
    case song::ScreenOperation::Kind::kColours:
      screen.SetColours(operation.foreground, operation.background);
      break;
    case song::ScreenOperation::Kind::kPrint:
      screen.SetCursor(operation.row, operation.column);
      screen.Print(operation.text);
      break;
    case song::ScreenOperation::Kind::kHideCursor:
      screen.SetCursorVisible(false);
      break;
  }
}

// The converter must have ended well and left a scratch file that was not there
// before it ran: an old one from an earlier import would load the wrong song.
bool ImportDfm(Tracker& tracker, const std::string& name, std::vector<uint8_t>& contents) {
  platform::FileSystem& files = *tracker.platform.files;
  const std::string scratch(song::kScratchFileName);
  // Taken before the converter starts, since afterwards an old scratch file could not be told from
  // a new one.
  const platform::FileStatus before = files.Status(scratch);
  const int status = RunConverter(tracker, name);
  // Wipes the converter's window whether or not it succeeded, so a failure message appears over
  // the restored screen.
  screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
  const platform::FileStatus after = files.Status(scratch);
  const bool fresh = after.exists && (!before.exists || after.identity != before.identity);
  if (status != song::kConversionSucceeded || !fresh) return false;
  return files.ReadFile(scratch, song::kLongestSongFileBytes, contents) == 0;
}

void PrintCentred(Tracker& tracker, int row, int foreground, std::string text) {
  // A long path loses its front, since its end names the file: 80 characters become "..." and the
  // last 71, 74 in all. That text then starts at column 2 + 1 + (76 - 74) / 2 = 4.
  if (text.size() > kReplacedText) text = "..." + text.substr(text.size() - (kReplacedText - 3));
  screen::SetColours(tracker, foreground, 4);
  screen::PrintAt(tracker, row,
                  kReplacedLeft + 1 + (kReplacedInside - static_cast<int>(text.size())) / 2, text);
}

}  // namespace

void ShowReplacedSong(Tracker& tracker, const screen::ReplacedSong& replaced) {
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  tracker.screen().SetCursorVisible(false);
  screen::SetColours(tracker, 15, 4);
  screen::DrawDoubleFrame(tracker, kReplacedTop, kReplacedLeft, kReplacedInside, 2);
  if (replaced.written_to.empty()) {
    PrintCentred(tracker, kReplacedTop + 1, 12, "The song replaced had unsaved changes.");
    PrintCentred(tracker, kReplacedTop + 2, 12, "No copy of it could be written.");
  } else {
    PrintCentred(tracker, kReplacedTop + 1, 12,
                 "The song replaced had unsaved changes. They were written to:");
    PrintCentred(tracker, kReplacedTop + 2, 14, platform::HostNameToScreen(replaced.written_to));
  }
  screen::WaitKey(tracker);
  screen::CopyPage(tracker, screen::kMessageSavePage, 0);
}

int RunConverter(Tracker& tracker, const std::string& name) {
  platform::TextScreen& screen = tracker.screen();
  screen.SetCursor(1, 1);
  screen.SetCursorVisible(false);
  // -1 differs from kConversionSucceeded, so ImportDfm treats a missing process service as a
  // failed conversion.
  if (tracker.platform.processes == nullptr) return -1;
  const std::vector<std::string> arguments = {song::kConverterMarker + name};
  // The callback draws each line as it arrives, on the screen reference taken above, while this
  // call waits for the exit status.
  return tracker.platform.processes->RunSibling(
      std::string(song::kConverterProgram), arguments, [&](std::string_view line) {
        const auto operation = song::ParseScreenLine(line);
        if (!operation) return;
        Perform(screen, *operation);
        // No key loop runs while the converter works, so the window is shown from here.
        if (tracker.platform.display) tracker.platform.display->Present();
      });
}

void LoadChosenFile(Tracker& tracker, const std::string& name) {
  platform::FileSystem* files = tracker.platform.files;
  std::vector<uint8_t> contents;
  if (files == nullptr) {
    ShowFileMessage(tracker, kLoadFailure);
    return;
  }
  if (const platform::ErrorNumber error =
          files->ReadFile(name, song::kLongestSongFileBytes, contents)) {
    ShowFileMessage(tracker, LoadFailureMessage(*files, name, error));
    return;
  }
  // The file's first bytes decide, not its extension. On success ImportDfm overwrites `contents`
  // with the converted song, so the flag is the only record that it was a DFM.
  const bool imported = song::HasDfmSignature(contents);
  if (imported && !ImportDfm(tracker, name, contents)) {
    ShowFileMessage(tracker, kImportFailure);
    return;
  }

  // Read whole and ready: only now is the song in memory replaced, and kept first.
  const screen::ReplacedSong replaced = screen::KeepReplacedSong(tracker);
  patterns::ResetPatternView(tracker.pattern_editor);
  screen::ForgetEdits(tracker);  // the old song's steps would write into the new one
  song::Song& song = tracker.song;
  // An import keeps the DFM file's name here, not the scratch file's; the save command derives the
  // .HSC name it offers from it.
  song.CurrentFileName = name;
  song::ReadSongFile(song, contents);
  // The bytes just parsed are the converter's output, so the DFM origin has to be set separately.
  if (imported) song.FormatDescription = song::kDfmDescription;
  sound::ResetChip(tracker.opl(), sound::kResetAllStages);
  screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
  screen::NameInstruments(tracker);
  // Marked once the new song is in place, so that loading it does not count as an unsaved change.
  screen::MarkSongClean(tracker);
  // A song that was playing is stopped and started again so that the new one plays; a silent
  // tracker stays silent.
  if (tracker.playback.IsPlaying) {
    screen::StopSong(tracker);
    screen::PlaySong(tracker);
  }
  // Comes last because the box saves and restores the screen it covers, which by now shows the new
  // song's instrument names.
  if (replaced.unsaved) ShowReplacedSong(tracker, replaced);
}

}  // namespace wavelorn::song::commands

namespace wavelorn::song::commands {

void LoadCommand(Tracker& tracker) {
  std::string name;
  selector::FileSelector(tracker, kSelectorTop, kSelectorLeft, name);
  // An empty name means nothing was chosen: the selector is wiped from the screen and the song
  // stays untouched.
  if (name.empty()) {
    screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
    return;
  }
  LoadChosenFile(tracker, name);
}

}  // namespace wavelorn::song::commands
