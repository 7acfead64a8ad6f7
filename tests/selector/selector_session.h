#pragma once
// A tracker on the headless platform with a file system in memory, started up and then
// showing the file selector as the load command opens it (box at row 15, column 13).

#include <initializer_list>
#include <string>

#include "tests/selector/memory_files.h"
#include "tests/support/session.h"

namespace wavelorn::testing {

inline constexpr int kBoxTop = 15;
inline constexpr int kBoxLeft = 13;

struct SelectorSession : Session {
  MemoryFiles files;
  std::string result;
  bool returned = false;  // the selector returned before the script ran out

  SelectorSession() { tracker.platform.files = &files; }

  // Start-up (which detects the drives), then the selector, until the script ends.
  void Open();
  // Adds keys to the script, in order.
  void Press(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys) host.keyboard.Key(key);
  }
  // The selector once more, on the tracker as the last call left it.
  void OpenAgain();

  // The entry window row `row` (1-13) of a list shows: 12 characters for files and
  // directories, 2 for drives.
  std::string Entry(int list, int row) const;
  // The window row holding the thumb of the file list's scroll bar, 0 for none.
  int ThumbRow() const;
  // The box as it looks, one line per row, box characters in their Unicode forms.
  std::string Box() const;
  // The path line: the 45 characters after "Path:".
  std::string PathLine() const;
};

// C: is the file system's root and current, in C:\srv\music\new; A: is a floppy drive
// whose current directory is A:\SAVES; D: stands at its root; E: is empty.
void AddMusicMachine(MemoryFiles& files);

}  // namespace wavelorn::testing
