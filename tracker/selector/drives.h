#pragma once
// Drive detection, the first step of start-up.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::selector {

// Drive number 1-26 of a letter, 0 for anything that is no drive letter.
int DriveNumber(char letter);

struct FloppyDrives {
  bool a_exists = false;
  bool b_exists = false;
};

// Whether the two floppy drives exist. Their directory is never asked for: a floppy
// drive is always shown from its root, so no disk has to be in it at start-up.
FloppyDrives ReadFloppyTypes(Tracker& tracker);

// Finds the drives and the directory current on each, for the file selector. A machine
// without a file system (no files platform) has no drives: the selector then shows
// empty lists and offers no drive to change to. Leaves an 80x25 screen and the silent
// error handler, as start-up's first step.
void DetectDrives(Tracker& tracker);

}  // namespace wavelorn::selector
