/*
 * Wraps the tracker's text screen in the printing, framing and colour helpers that the screens are
 * drawn with. The helpers keep nothing themselves: cursor and colours belong to the screen and
 * carry over from one call to the next. PrintCoded, ClearRows, DrawFrame and DrawBanner change the
 * colours, so a caller has to set its own again afterwards.
 */
#include "tracker/screen/screen.h"

#include <array>

#include "platform/cp437.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

// Any character that is no hexadecimal digit counts as 0, so a malformed colour code never stops
// the printing.
int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

// Five rows of lettering, 49 columns each, in box-drawing characters.
constexpr std::array<std::string_view, 5> kBannerLettering = {
    "│   │ ┌─┐ │   │ ┌── │   ┌─┐ ┌──┐ ┌┐  │  ┌─┐   ┌─┐",
    "│   │ │ │ │   │ │   │   │ │ │  │ ││  │    │   │ │",
    "│ │ │ ├─┤ │   │ ├─  │   │ │ ├─┬┘ │└┐ │  ┌─┘   │ │",
    "│ │ │ │ │ └┐ ┌┘ │   │   │ │ │ └┐ │ └┐│  │     │ │",
    "└─┴─┘ │ │  └─┘  └── └── └─┘ │  │ │  └┘  └── · └─┘",
};
// One colour for each row of kBannerLettering, matched by index.
constexpr std::array<int, 5> kBannerColours = {15, 15, 11, 3, 3};

}  // namespace

void SetColours(Tracker& tracker, int foreground, int background) {
  tracker.screen().SetColours(foreground, background);
}

void PrintAt(Tracker& tracker, int row, int column, std::string_view text) {
  tracker.screen().SetCursor(row, column);
  tracker.screen().Print(text);
}

void Print(Tracker& tracker, std::string_view text) { tracker.screen().Print(text); }

void PrintLine(Tracker& tracker, std::string_view text) { tracker.screen().PrintLine(text); }

std::string NumberFormat(int number) {
  if (number < 0) return "-" + std::to_string(-number) + " ";
  return " " + std::to_string(number) + " ";
}

void PrintCoded(Tracker& tracker, int row, int column, std::string_view coded) {
  std::string text(coded);  // the caller's text stays as it was
  tracker.screen().SetCursor(row, column);
  for (;;) {
    const size_t bar = text.find('|');
    if (bar == std::string::npos) return;
    // A code cut off by the end of the text reads its missing digits as 0: a final "|F" means 15
    // on 0.
    const char high = bar + 1 < text.size() ? text[bar + 1] : '0';
    const char low = bar + 2 < text.size() ? text[bar + 2] : '0';
    tracker.screen().SetColours(HexValue(high), HexValue(low));
    // Drops everything up to and including the code, and keeps at most 255 characters of what
    // follows.
    text = bar + 3 < text.size() ? text.substr(bar + 3, 255) : std::string();
    const size_t next = text.find('|');
    // Without a further bar, next is npos and the whole rest is printed; the next pass then finds
    // no bar and returns.
    tracker.screen().Print(std::string_view(text).substr(0, next));
  }
}

void DrawFrame(Tracker& tracker) {
  SetColours(tracker, 15, 4);
  tracker.screen().SetCursor(23, 20);
  PrintLine(tracker, "\xC9" + std::string(38, '\xCD') + "\xBB");
  tracker.screen().SetCursor(24, 20);
  PrintLine(tracker, "\xBA" + std::string(38, ' ') + "\xBA");
  tracker.screen().SetCursor(25, 20);
  PrintLine(tracker, "\xC8" + std::string(38, '\xCD') + "\xBC");
}

// The box covers two rows and two columns more than its inside. Neither size may be negative: a
// negative width would turn into a huge string length.
void DrawDoubleFrame(Tracker& tracker, int top, int left, int inside_width, int inside_rows) {
  const auto width = static_cast<size_t>(inside_width);
  PrintAt(tracker, top, left, "\xC9" + std::string(width, '\xCD') + "\xBB");
  for (int r = 1; r <= inside_rows; ++r)
    PrintAt(tracker, top + r, left, "\xBA" + std::string(width, ' ') + "\xBA");
  PrintAt(tracker, top + inside_rows + 1, left, "\xC8" + std::string(width, '\xCD') + "\xBC");
}

void ClearRows(Tracker& tracker, int first, int last) {
  SetColours(tracker, 7, 0);
  for (int row = first; row <= last; ++row) {
    tracker.screen().SetCursor(row, 1);
    tracker.screen().SetCursorVisible(false);
    Print(tracker, tracker.texts.BlankLine);
  }
}

void SetPaletteEntry(Tracker& tracker, int index, int red, int green, int blue) {
  platform::TextScreen& vga = tracker.screen();
  // The index goes first, then red, green and blue in this order, as the VGA palette registers
  // expect.
  vga.WriteDacIndex(static_cast<uint8_t>(index));
  vga.WriteDacData(static_cast<uint8_t>(red));
  vga.WriteDacData(static_cast<uint8_t>(green));
  vga.WriteDacData(static_cast<uint8_t>(blue));
}

void DrawBanner(Tracker& tracker) {
  SetColours(tracker, 15, 0);
  tracker.screen().SetCursor(5, 1);
  for (size_t line = 0; line < kBannerLettering.size(); ++line) {
    SetColours(tracker, kBannerColours[line], 0);
    // Each line starts in column 1, so 15 blanks put the lettering in columns 16 to 64.
    PrintLine(tracker, std::string(15, ' ') + platform::Utf8ToCp437(kBannerLettering[line]));
  }
}

void CopyPage(Tracker& tracker, int from, int to) { tracker.screen().CopyPage(from, to); }

}  // namespace wavelorn::screen
