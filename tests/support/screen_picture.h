#pragma once
// Screen comparisons that read like the screen: page 0 as lines of Unicode text, and
// assertions that on failure print the picture that was expected, the one on screen
// and which rows differ.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace wavelorn::testing
