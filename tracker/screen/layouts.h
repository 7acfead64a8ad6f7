#pragma once

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// The fixed parts of the five screens: 0 main menu, 1 pattern editor, 2 sequence
// editor, 3 instruments editor, 4 instrument library. Other modes draw nothing.
void DrawScreenLayout(Tracker& tracker, int mode);

}  // namespace wavelorn::screen
