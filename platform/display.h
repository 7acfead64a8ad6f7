#pragma once

namespace wavelorn::platform {

class TextScreen;

// What shows page 0 of the text screen to the user.
class Display {
 public:
  virtual ~Display() = default;
  // Whether the display can show a text mode with this many rows (25 or 50). A
  // display that refuses 50 rows is the adapter that has no 80x50 mode.
  virtual bool OffersTextMode(int rows) = 0;
  // Shows the screen as it stands now.
  virtual void Present() = 0;
};

// Switches the screen's mode when the display offers it; false when it is refused.
bool SwitchTextMode(Display& display, TextScreen& screen, int rows);

}  // namespace wavelorn::platform
