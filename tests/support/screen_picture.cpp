/*
 * Reads the headless screen as newline-ended UTF-8 text and compares such texts for gtest. Text
 * checks go through ScreenPicture and SamePicture. The before-and-after check compares cells
 * first, because a change of colour alone leaves the text the same. Screen rows and columns count
 * from 1.
 */
#include "tests/support/screen_picture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/cp437.h"

namespace wavelorn::testing {
namespace {

// A final "\n" adds no line, so "a\nb" and "a\nb\n" both give {"a", "b"}, while "a\n\n" gives "a"
// and an empty line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    lines.emplace_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return lines;
}

// Characters of a line as code points, so a box character counts as one column.
size_t Columns(const std::string& utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so the mask leaves 0x80 and they are skipped:
  // E2 95 90, one box character, counts once.
  return static_cast<size_t>(std::count_if(
      utf8.begin(), utf8.end(), [](char ch) { return (static_cast<uint8_t>(ch) & 0xC0) != 0x80; }));
}

}  // namespace

std::string ScreenPicture(const platform::HeadlessPlatform& host, int top, int left, int height,
                          int width) {
  std::string picture;
  for (int row = top; row < top + height; ++row)
    picture += platform::Cp437TextToUtf8(host.TextAt(row, left, width)) + "\n";
  return picture;
}

std::string WholeScreen(const platform::HeadlessPlatform& host) {
  return ScreenPicture(host, 1, 1, host.screen.rows(), platform::kScreenColumns);
}

::testing::AssertionResult SamePicture(std::string_view expected, std::string_view actual) {
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  if (want == got) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "the screen differs (rows marked *):\n";
  const size_t rows = std::max(want.size(), got.size());
  for (size_t i = 0; i < rows; ++i) {
    // Past the end of the shorter picture an empty line stands in. The conditional makes a
    // temporary string, which the reference keeps alive for this pass.
    const std::string& w = i < want.size() ? want[i] : std::string();
    const std::string& g = i < got.size() ? got[i] : std::string();
    const bool same = w == g;
    failure << (same ? "  " : "* ") << "expected |" << w << "|\n";
    if (!same)
      failure << "  "
              << "on screen|" << g << "|\n";
  }
  return failure;
}

::testing::AssertionResult ScreenReads(const platform::HeadlessPlatform& host, int top, int left,
                                       std::string_view expected) {
  const std::vector<std::string> lines = Lines(expected);
  size_t width = 0;
  // The widest expected line sets the width read from every row.
  for (const std::string& line : lines) width = std::max(width, Columns(line));
  return SamePicture(expected, ScreenPicture(host, top, left, static_cast<int>(lines.size()),
                                             static_cast<int>(width)));
}

ScreenShot TakeScreenShot(const platform::HeadlessPlatform& host) {
  ScreenShot shot;
  // ScreenIsAsBefore relies on this order: the cell at row r, column c is at (r - 1) *
  // kScreenColumns + c - 1.
  for (int row = 1; row <= host.screen.rows(); ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      shot.cells.push_back(host.screen.At(row, column));
  shot.picture = WholeScreen(host);
  return shot;
}

::testing::AssertionResult ScreenIsAsBefore(const ScreenShot& before,
                                            const platform::HeadlessPlatform& host) {
  const ScreenShot now = TakeScreenShot(host);
  if (now.cells == before.cells) return ::testing::AssertionSuccess();
  // Beyond this check the texts are equal, so the difference lies in the cells alone.
  if (now.picture != before.picture) return SamePicture(before.picture, now.picture);
  auto failure = ::testing::AssertionFailure();
  failure << "the characters are as before; the colours differ in these rows "
             "(attributes before / now):\n";
  const size_t columns = platform::kScreenColumns;
  const std::vector<std::string> lines = Lines(now.picture);
  // Equal pictures have equally many rows, so before.cells holds every index used here.
  for (size_t row = 0; row * columns < now.cells.size(); ++row) {
    std::string was, is;
    for (size_t column = 0; column < columns; ++column) {
      // Two digits and the terminating zero. Each column takes two characters, so column 3's
      // attribute is the fifth and sixth.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", before.cells[row * columns + column].attribute);
      was += hex;
      std::snprintf(hex, sizeof hex, "%02X", now.cells[row * columns + column].attribute);
      is += hex;
    }
    if (was == is) continue;
    failure << "row " << row + 1 << " |" << lines[row] << "|\n  " << was << "\n  " << is << "\n";
  }
  return failure;
}

}  // namespace wavelorn::testing
