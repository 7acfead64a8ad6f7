#pragma once
// Drive detection. DetectDrives itself, the first step of start-up, is declared with the
// other start-up steps in tracker/shell/commands.h.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::selector {

struct FloppyDrives {
  bool a_exists = false;
  bool b_exists = false;
};

// Whether the two floppy drives exist. Their directory is never asked for: a floppy
// drive is always shown from its root, so no disk has to be in it at start-up.
FloppyDrives ReadFloppyTypes(Tracker& tracker);

}  // namespace wavelorn::selector
