/*
 * Runs the file selector on a headless tracker and reads what it drew back from the character
 * screen. Open does start-up and then the selector, while OpenAgain skips start-up and keeps the
 * tracker and result as they were. The readers use fixed offsets from kBoxTop and kBoxLeft, the
 * same corner that is passed to the selector, so moving the box moves both together.
 */
#include "tests/selector/selector_session.h"

#include "platform/cp437.h"
#include "tests/support/screen_picture.h"
#include "tracker/selector/file_selector.h"
#include "tracker/selector/selector_state.h"
#include "tracker/shell/startup.h"

namespace wavelorn::testing {

void SelectorSession::Open() {
  RunProcedure([&] {
    shell::PrepareKeyTexts(tracker);
    shell::Initialise(tracker);
    selector::FileSelector(tracker, kBoxTop, kBoxLeft, result);
    returned = true;
  });
}

void SelectorSession::OpenAgain() {
  // Cleared first because an earlier call may have left it true, and a script that ends inside the
  // selector never reaches the assignment below.
  returned = false;
  RunProcedure([&] {
    selector::FileSelector(tracker, kBoxTop, kBoxLeft, result);
    returned = true;
  });
}

std::string SelectorSession::Entry(int list, int row) const {
  // Row 1 lies three lines below the box's top edge: 15 + 2 + 1 is screen row 18.
  const int screen_row = kBoxTop + 2 + row;
  switch (list) {
    case selector::kFileList:
      return host.TextAt(screen_row, kBoxLeft + 3, 12);
    case selector::kDirList:
      return host.TextAt(screen_row, kBoxLeft + 23, 12);
    default:
      return host.TextAt(screen_row, kBoxLeft + 45, 2);
  }
}

int SelectorSession::ThumbRow() const {
  int thumb = 0;
  for (int row = 1; row <= 13; ++row)
    if (host.TextAt(kBoxTop + 2 + row, kBoxLeft + 20, 1) == "\xDB") thumb = row;
  return thumb;
}

std::string SelectorSession::Box() const { return ScreenPicture(host, kBoxTop, kBoxLeft, 17, 52); }

std::string SelectorSession::PathLine() const { return host.TextAt(kBoxTop + 1, kBoxLeft + 6, 45); }

void AddMusicMachine(MemoryFiles& files) {
  files.AddDrive('A', "A:\\SAVES");
  files.AddDrive('C', "C:\\srv\\music\\new");
  // A bare "D:" means the root, which is not the same as an empty current directory, so this drive
  // answers.
  files.AddDrive('D', "D:");
  files.AddDrive('E', "E:");
  files.SetCurrentDrive('C');
  for (const char* name : {"Song.HSC", "ballad.hs2", "Tune.Dfm", "README.TXT", "NOEXT",
                           "a-rather-long-name.hsc", "notes.hsc.txt", "old.song.HSC"})
    files.AddFile(std::string("C:\\srv\\music\\new\\") + name);
  files.AddDirectory("C:\\srv\\music\\new\\drafts");
  files.AddDirectory("C:\\srv\\music\\new\\hsc.dir");
  files.AddFile("C:\\srv\\music\\best.hsc");
  files.AddDirectory("C:\\srv\\music\\old");
  files.AddFile("C:\\SONG.HSC");
  files.AddFile("A:\\DISK.HSC");
  files.AddFile("A:\\SAVES\\INSIDE.HSC");
  files.AddFile("D:\\TUNES\\SONG.HSC");
}

}  // namespace wavelorn::testing
