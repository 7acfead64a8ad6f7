/*
 * Runs the dialog in which the user picks a file from lists of files, directories and drives.
 * FileSelector saves the screen, draws the box and then alternates Read, which fills and draws the
 * lists, with Select, which handles keys until a reread or the end is asked for. Lists, cursors
 * and paths live in tracker.selector; Dialog adds only the box position, the active list and the
 * thumb. The result is written only when a file is chosen, so it keeps its old value after Esc or
 * a function key.
 */
#include "tracker/selector/file_selector.h"

#include <algorithm>

#include "platform/host_names.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/selector/directory.h"
#include "tracker/tracker.h"

namespace wavelorn::selector {
namespace {

using namespace screen::keys;

constexpr int kWindowRows = 13;
constexpr int kPathWidth = 44;  // a path this long fills the path line exactly
constexpr const char* kNoFiles = "no files";
constexpr const char* kNoDirs = "no dir's";

constexpr char kTrack = '\xB0';
constexpr char kThumb = '\xDB';
constexpr char kSide = '\xB3';

// One open dialog: where its box stands and what it is doing.
struct Dialog {
  Tracker& tracker;
  int top = 0;
  int left = 0;
  // Only a reference: the caller's choice has to live as long as the dialog runs.
  const SelectorChoice& choice;
  int active = kFileList;
  int thumb_row = 0;  // window row of the thumb drawn last, 0 before the first
};

// F1-F4 leave for the editor of main-menu command 1-4; 0 for any other key.
int EditorCommand(const std::string& key) {
  struct Leave {
    uint8_t scan;
    int command;
  };
  // No command here may be 0, since 0 tells Select that the key is not one of these.
  static constexpr Leave kEditorKeys[] = {{kScanF1, kSequenceEditorCommand},
                                          {kScanF2, kPatternEditorCommand},
                                          {kScanF3, kInstrumentsEditorCommand},
                                          {kScanF4, kInstrumentLibraryCommand}};
  for (const Leave& leave : kEditorKeys)
    if (IsExtendedKey(key, leave.scan)) return leave.command;
  return 0;
}

// Only drive numbers 1-26 name a path; anything else (before drives were detected) falls
// back on entry 0, the start directory.
std::string& CurrentPath(SelectorState& state) {
  const int drive = state.CurrentDrive;
  // Returned by reference, so Enter changes the stored path itself and each drive keeps its own
  // directory.
  return state.DrivePaths[drive >= 1 && drive <= kDriveLetters ? drive : 0];
}

int ListColumn(const Dialog& dialog, int list) {
  switch (list) {
    case kFileList:
      return dialog.left + 2;
    case kDirList:
      return dialog.left + 22;
    default:
      return dialog.left + 44;
  }
}

int Count(const SelectorState& state, int list) {
  switch (list) {
    case kFileList:
      return state.FileCount;
    case kDirList:
      return state.DirCount;
    default:
      return state.DriveCount;
  }
}

// Entry numbers count from 1. The row is the place in the window, the offset the number of entries
// scrolled off above it: row 13 with offset 2 is entry 15.
int Selected(const SelectorState& state, int list) {
  return state.SelectorRow[list] + state.SelectorOffset[list];
}

// Entry n of a list as its window shows it: a blank, the entry, a blank; entries past
// the end of the list are blanks.
std::string EntryText(const SelectorState& state, int list, int n) {
  const bool listed = n >= 1 && n <= Count(state, list);
  std::string entry;
  switch (list) {
    case kFileList:
      entry = listed ? state.FileList[n] : std::string(kListNameWidth, ' ');
      break;
    case kDirList:
      entry = listed ? state.DirList[n] : std::string(kListNameWidth, ' ');
      break;
    default:
      entry = listed ? state.DriveList[n] : std::string(2, ' ');
      break;
  }
  // The blanks keep the width constant, 14 columns for files and directories and 4 for drives, so
  // an entry fully covers the one printed there before.
  return " " + entry + " ";
}

// Window row 1 lies at top + 3, below the path line and the divider; row 13 lies at top + 15, just
// above the bottom edge.
int ScreenRow(const Dialog& dialog, int window_row) { return dialog.top + 2 + window_row; }

void DrawWindow(Dialog& dialog, int list) {
  const SelectorState& state = dialog.tracker.selector;
  screen::SetColours(dialog.tracker, 0, 7);
  for (int i = 1; i <= kWindowRows; ++i)
    screen::PrintAt(dialog.tracker, ScreenRow(dialog, i), ListColumn(dialog, list),
                    EntryText(state, list, state.SelectorOffset[list] + i));
}

void PlaceCursor(Dialog& dialog, int row, int column) {
  platform::TextScreen& vga = dialog.tracker.screen();
  vga.SetCursor(row, column);
  vga.SetCursorVisible(true);
}

// The thumb stands where the selected file lies in the whole list.
void DrawThumb(Dialog& dialog) {
  const SelectorState& state = dialog.tracker.selector;
  // FileCount must not be 0 here. File 10 of 40 gives 0.25 * 13 = 3.25, so window row 3.
  const float share =
      static_cast<float>(Selected(state, kFileList)) / static_cast<float>(state.FileCount);
  int thumb = static_cast<int>(platform::RoundHalfEven(share * static_cast<float>(kWindowRows)));
  // File 1 of 40 would round to row 0, outside the window, so it is raised to row 1.
  thumb = std::clamp(thumb, 1, kWindowRows);
  if (thumb == dialog.thumb_row) return;
  screen::SetColours(dialog.tracker, 0, 7);
  for (int i = 1; i <= kWindowRows; ++i)
    screen::PrintAt(dialog.tracker, ScreenRow(dialog, i), dialog.left + 20, {&kTrack, 1});
  screen::PrintAt(dialog.tracker, ScreenRow(dialog, thumb), dialog.left + 20, {&kThumb, 1});
  dialog.thumb_row = thumb;
}

// Prints the active list's selected entry in the colours in effect: 7 on 0 shows the
// highlight, 0 on 7 takes it away.
void ShowSelection(Dialog& dialog) {
  const SelectorState& state = dialog.tracker.selector;
  const int list = dialog.active;
  const int row = ScreenRow(dialog, state.SelectorRow[list]);
  // The entry has to be printed before DrawThumb runs, because that may switch the colours to 0 on
  // 7.
  screen::PrintAt(dialog.tracker, row, ListColumn(dialog, list),
                  EntryText(state, list, Selected(state, list)));
  switch (list) {
    case kFileList:
      if (state.FileCount > 0) DrawThumb(dialog);
      dialog.tracker.screen().SetCursorShape(5, 6);
      PlaceCursor(dialog, row, dialog.left + 3);
      break;
    case kDirList:
      PlaceCursor(dialog, row, dialog.left + 23);
      break;
    default:
      PlaceCursor(dialog, row, dialog.left + 45);
      break;
  }
}

// Call this before changing the row, the offset or the active list: it reprints whatever entry
// those select at the moment.
void RemoveHighlight(Dialog& dialog) {
  screen::SetColours(dialog.tracker, 0, 7);
  ShowSelection(dialog);
}

void DrawBox(Dialog& dialog) {
  Tracker& tracker = dialog.tracker;
  const int top = dialog.top;
  const int left = dialog.left;
  screen::SetColours(tracker, 0, 7);
  tracker.screen().SetCursorVisible(false);
  screen::PrintAt(tracker, top, left, "\xDA" + std::string(50, '\xC4') + "\xBF");
  for (int row = top + 1; row <= top + 15; ++row)
    screen::PrintAt(tracker, row, left, kSide + std::string(50, ' ') + kSide);
  screen::PrintAt(tracker, top + 1, left + 1, "Path:");
  screen::PrintAt(tracker, top + 2, left,
                  "\xC6" + std::string(20, '\xCD') + "\xD1" + std::string(20, '\xCD') + "\xD1" +
                      std::string(8, '\xCD') + "\xB5");
  // Puts the scroll track and the two inner sides in every window row. The parentheses matter:
  // kTrack + kSide alone would add two character codes as numbers.
  for (int i = 1; i <= kWindowRows; ++i)
    screen::PrintAt(tracker, ScreenRow(dialog, i), left + 20,
                    kTrack + (kSide + std::string(20, ' ')) + kSide);
  screen::PrintAt(tracker, top + 16, left,
                  "\xC0" + std::string(20, '\xC4') + "\xC1" + std::string(20, '\xC4') + "\xC1" +
                      std::string(8, '\xC4') + "\xD9");
}

// The path, a backslash and blanks to 45 characters. A longer path runs on past the
// box, but only to the screen's edge: it must not wrap onto the box's own rows. What a
// longer path left beside the box is put back first, frame side and screen beneath.
void DrawPathLine(Dialog& dialog) {
  Tracker& tracker = dialog.tracker;
  platform::TextScreen& vga = tracker.screen();
  const int row = dialog.top + 1;
  const int column = dialog.left + 6;
  const int right_side = dialog.left + 51;
  if (row < 1 || row > vga.rows()) return;
  // Page 1 must still hold the screen saved by FileSelector, as these cells are copied back from
  // it.
  for (int c = std::max(right_side + 1, 1); c <= platform::kScreenColumns; ++c)
    vga.At(0, row, c) = vga.At(screen::kFullScreenSavePage, row, c);
  screen::SetColours(tracker, 0, 7);
  if (right_side <= platform::kScreenColumns)
    screen::PrintAt(tracker, row, right_side, {&kSide, 1});

  const std::string path = platform::HostNameToScreen(CurrentPath(tracker.selector));
  const int length = std::min(static_cast<int>(path.size()), kPathWidth);
  // An 8-character path gets a backslash and 36 blanks, 45 characters in all, which wipes out a
  // longer path shown before.
  std::string line = path + "\\" + std::string(static_cast<size_t>(kPathWidth - length), ' ');
  // On an 80-column screen with left at 10, the path starts in column 16 and has 80 - 16 + 1 = 65
  // columns.
  const int room = platform::kScreenColumns - column + 1;
  if (room <= 0) return;
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<size_t>(room));
  screen::SetColours(tracker, 8, 7);
  screen::PrintAt(tracker, row, column, line);
}

void Read(Dialog& dialog) {
  Tracker& tracker = dialog.tracker;
  SelectorState& state = tracker.selector;
  // ReadDirectory resets the cursors of the other two lists, but not this one.
  state.SelectorRow[kDriveList] = 1;
  state.SelectorOffset[kDriveList] = 0;
  DrawPathLine(dialog);
  ReadDirectory(tracker, CurrentPath(state) + "\\*.*", std::string(dialog.choice.filter));
  // An empty list gets one entry to show, so there is something to highlight and DrawThumb does
  // not divide by 0. Its full name stays empty, and by that Enter knows it is no real file. The
  // directory list below works the same way.
  if (state.FileCount == 0) {
    state.FileList[1] = ListName(kNoFiles);
    state.FileCount = 1;
  }
  if (state.DirCount == 0) {
    state.DirList[1] = ListName(kNoDirs);
    state.DirCount = 1;
  }
  for (int list : {kFileList, kDirList, kDriveList}) DrawWindow(dialog, list);
  dialog.active = kFileList;
}

void MoveUp(Dialog& dialog) {
  SelectorState& state = dialog.tracker.selector;
  const int list = dialog.active;
  RemoveHighlight(dialog);
  // Row 0 means the cursor left the window at the top, so the list scrolls instead: row 1 with
  // offset 5 becomes row 1 with offset 4. Select calls this only with an entry above, so the
  // offset cannot drop below 0.
  if (--state.SelectorRow[list] == 0) {
    state.SelectorRow[list] = 1;
    --state.SelectorOffset[list];
    DrawWindow(dialog, list);
  }
}

void MoveDown(Dialog& dialog) {
  SelectorState& state = dialog.tracker.selector;
  const int list = dialog.active;
  RemoveHighlight(dialog);
  // At the bottom the row stays 13 and the offset grows: from entry 13 with offset 0 to entry 14
  // with offset 1. Select makes sure beforehand that a next entry exists.
  if (++state.SelectorRow[list] == kWindowRows + 1) {
    state.SelectorRow[list] = kWindowRows;
    ++state.SelectorOffset[list];
    DrawWindow(dialog, list);
  }
}

// What Enter asks for.
enum class Choice { kNothing, kReread, kFile };

Choice Enter(Dialog& dialog, std::string& result) {
  SelectorState& state = dialog.tracker.selector;
  const int selected = Selected(state, dialog.active);
  switch (dialog.active) {
    case kDriveList:
      // With no drive detected there is nothing to change to.
      if (selected > state.DriveCount) return Choice::kNothing;
      // The entry's letter gives the drive number, so "C:" becomes 3.
      state.CurrentDrive = state.DriveList[selected][0] - 'A' + 1;
      return Choice::kReread;
    case kDirList: {
      const std::string& name = state.DirFullNames[selected];
      if (name.empty()) return Choice::kNothing;  // "no dir's"
      std::string& path = CurrentPath(state);
      if (name == "..") {
        // Cuts the last part off: "C:\srv\music" becomes "C:\srv". A bare "C:" has no backslash,
        // stays as it is and is simply read again.
        const size_t backslash = path.rfind('\\');
        if (backslash != std::string::npos) path.erase(backslash);
      } else {
        path += "\\" + name;
      }
      return Choice::kReread;
    }
    default: {
      const std::string& name = state.FileFullNames[selected];
      if (name.empty()) return Choice::kNothing;  // "no files"
      // Takes the full name, since the one shown in the list may have been cut to fit.
      result = CurrentPath(state) + "\\" + name;
      screen::CopyPage(dialog.tracker, screen::kFullScreenSavePage, 0);
      return Choice::kFile;
    }
  }
}

// The selection loop. Returns true when the directory is to be read again, false when
// the dialog closes.
bool Select(Dialog& dialog, std::string& result) {
  Tracker& tracker = dialog.tracker;
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  for (;;) {
    screen::SetColours(tracker, 7, 0);
    ShowSelection(dialog);
    // Taken anew after each move, because Tab may have switched to a list of another length.
    const int count = Count(tracker.selector, dialog.active);
    // Waits until the selection has moved; keys that change nothing leave the highlight as drawn.
    for (bool moved = false; !moved;) {
      const std::string key = screen::NextKey(tracker);
      const int selected = Selected(tracker.selector, dialog.active);
      // Esc copies no page back, unlike the choice of a file or a function key.
      if (IsCharacterKey(key, kEscKey)) return false;
      if (screen::IsHelpKey(key)) {
        screen::ShowHelp(tracker, screen::HelpPage::kFileSelector);
        continue;
      }
      if (IsExtendedKey(key, kScanUp) && selected > 1) {
        MoveUp(dialog);
        moved = true;
      } else if (IsExtendedKey(key, kScanDown) && selected < count) {
        MoveDown(dialog);
        moved = true;
      } else if (IsCharacterKey(key, kTabKey)) {
        RemoveHighlight(dialog);
        // Steps through the list numbers 1, 2, 3 and back to 1, as 3 % 3 + 1 = 1. The highlight
        // has to be removed first, while active still names the old list.
        dialog.active = dialog.active % 3 + 1;
        DrawWindow(dialog, dialog.active);
        moved = true;
      } else if (IsCharacterKey(key, kEnterKey)) {
        switch (Enter(dialog, result)) {
          case Choice::kNothing:
            break;
          case Choice::kReread:
            return true;
          case Choice::kFile:
            return false;
        }
      } else if (const int command = dialog.choice.function_keys_leave ? EditorCommand(key) : 0) {
        screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
        // The command is only noted here; the dialog closes without a result.
        tracker.menu.PendingCommand = command;
        return false;
      } else {
        screen::PlayOrStopKey(tracker, key);
      }
    }
  }
}

}  // namespace

void FileSelector(Tracker& tracker, int top, int left, std::string& result) {
  // The temporary choice lives until this call returns, so the reference kept in Dialog stays
  // valid throughout.
  FileSelector(tracker, top, left, result, SelectorChoice{});
}

void FileSelector(Tracker& tracker, int top, int left, std::string& result,
                  const SelectorChoice& choice) {
  Dialog dialog{tracker, top, left, choice};
  // Must come before DrawBox: the path line and the ways out copy the covered screen back from
  // this page.
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  DrawBox(dialog);
  do {
    Read(dialog);
  } while (Select(dialog, result));
}

}  // namespace wavelorn::selector
