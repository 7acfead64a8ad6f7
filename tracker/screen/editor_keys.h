#pragma once
// Keys the pattern and sequence editors share: the function keys that leave for another
// command, and play and stop.

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// The main-menu command a function key leaves an editor for: F1 the sequence editor,
// F2 the pattern editor, F3 the instruments editor, F4 the library, F9, Ctrl+L and
// Ctrl+R loading a song. 0 for every other key.
int LeaveCommandFor(const std::string& key);

// Closes a full-screen editor: the screen saved at its entry comes back and, when a key
// asked for another command (leave_for not 0), the menu is told to run it next.
void CloseEditor(Tracker& tracker, int leave_for);

}  // namespace wavelorn::screen
