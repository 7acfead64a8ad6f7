#pragma once
// Screen comparisons that read like the screen: page 0 as lines of Unicode text, and
// assertions that on failure print the picture that was expected, the one on screen
// and which rows differ.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace wavelorn::testing {

// Rows top..top+height-1, columns left..left+width-1 of page 0, one line each ending in
// "\n", box characters in their Unicode forms.
std::string ScreenPicture(const platform::HeadlessPlatform& host, int top, int left, int height,
                          int width);
// The whole of page 0, 50 rows of 80 columns.
std::string WholeScreen(const platform::HeadlessPlatform& host);

// Two pictures of the same shape are the same; else both are shown, row by row, with the
// differing rows marked.
::testing::AssertionResult SamePicture(std::string_view expected, std::string_view actual);

// Page 0 from (top, left) reads as `expected`, whose lines give the height and width.
::testing::AssertionResult ScreenReads(const platform::HeadlessPlatform& host, int top, int left,
                                       std::string_view expected);

// Page 0 as it stands, characters and colours, to be compared with the screen later.
struct ScreenShot {
  std::vector<platform::Cell> cells;  // row by row
  std::string picture;                // as WholeScreen shows it
};
ScreenShot TakeScreenShot(const platform::HeadlessPlatform& host);

// Page 0 is cell for cell as in the shot. Else the two pictures are shown as SamePicture
// shows them or, where only colours changed, the rows whose colours differ.
::testing::AssertionResult ScreenIsAsBefore(const ScreenShot& before,
                                            const platform::HeadlessPlatform& host);

}  // namespace wavelorn::testing
