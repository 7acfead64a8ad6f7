/*
 * Shows a help page as a modal pop-up over the running screen. ShowHelp copies the covered rows,
 * the cursor and the colours into a local CoveredScreen, draws the frame and the page's text, then
 * loops on NextKey, whose poll keeps the song playing until a closing key arrives. The text comes
 * from HelpFor and is laid out by counting rows. The copy must be taken before the first change to
 * the screen and put back last, since song rows played meanwhile move the cursor.
 */
#include "tracker/screen/help.h"

#include <string>
#include <vector>

#include "platform/text_screen.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

// The pop-up covers the work area, rows 2 to 49: the title bar stays, and so does the
// status line, where the song goes on showing its rows.
constexpr int kTopRow = 2;
constexpr int kBottomRow = 49;
constexpr int kTitleRow = 3;
constexpr int kFirstBodyRow = 5;
// Rows 5 to 47 give the body 43 lines; the longest page, the pattern editor's, ends on row 45.
constexpr int kLastBodyRow = 47;
constexpr int kFooterRow = 48;
constexpr int kKeyColumn = 3;
// 3 + 22 + 1 = 26 leaves one blank after the widest key, and a text of 54 characters then ends in
// column 79, just inside the frame's right edge.
constexpr int kTextColumn = kKeyColumn + static_cast<int>(kHelpKeyWidth) + 1;
constexpr std::string_view kFooter = "Esc or Alt+H closes this help. The song plays on meanwhile.";

// What the pop-up covers, kept apart from the four pages: every screen that may open it
// already uses some of them for its own pop-ups and sub-screens.
struct CoveredScreen {
  // Row by row from kTopRow, left to right. PutBack reads them with one running index, so its
  // loops must match those of Keep.
  std::vector<platform::Cell> cells;
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = false;
  int cursor_first = 0;
  int cursor_last = 0;
  int foreground = 7;
  int background = 0;
};

CoveredScreen Keep(const platform::TextScreen& vga) {
  CoveredScreen kept;
  for (int row = kTopRow; row <= kBottomRow; ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      kept.cells.push_back(vga.At(0, row, column));
  kept.cursor_row = vga.cursor_row();
  kept.cursor_column = vga.cursor_column();
  kept.cursor_visible = vga.cursor_visible();
  kept.cursor_first = vga.cursor_first_scan_line();
  kept.cursor_last = vga.cursor_last_scan_line();
  kept.foreground = vga.foreground();
  kept.background = vga.background();
  return kept;
}

void PutBack(platform::TextScreen& vga, const CoveredScreen& kept) {
  size_t cell = 0;
  for (int row = kTopRow; row <= kBottomRow; ++row)
    for (int column = 1; column <= platform::kScreenColumns; ++column)
      vga.At(0, row, column) = kept.cells[cell++];
  vga.SetCursorShape(kept.cursor_first, kept.cursor_last);
  vga.SetCursor(kept.cursor_row, kept.cursor_column);
  vga.SetCursorVisible(kept.cursor_visible);
  vga.SetColours(kept.foreground, kept.background);
}

void DrawBox(Tracker& tracker, std::string_view title) {
  SetColours(tracker, 15, 2);
  PrintAt(tracker, kTopRow, 1, "\xC9" + std::string(78, '\xCD') + "\xBB");
  for (int row = kTopRow + 1; row < kBottomRow; ++row) {
    SetColours(tracker, 15, 2);
    PrintAt(tracker, row, 1, "\xBA");
    SetColours(tracker, 7, 0);
    Print(tracker, std::string(78, ' '));
    SetColours(tracker, 15, 2);
    Print(tracker, "\xBA");
  }
  PrintAt(tracker, kBottomRow, 1, "\xC8" + std::string(78, '\xCD') + "\xBC");
  SetColours(tracker, 14, 0);
  // Centred on column 41: a title of 9 characters runs from 41 - 4 = 37 to 45.
  PrintAt(tracker, kTitleRow, 41 - static_cast<int>(title.size() / 2), title);
  SetColours(tracker, 12, 0);
  PrintAt(tracker, kFooterRow, 41 - static_cast<int>(kFooter.size() / 2), kFooter);
}

void DrawBody(Tracker& tracker, const HelpContent& content, std::string_view open_thing) {
  int row = kFirstBodyRow;
  const auto line = [&](int column, int foreground, std::string_view text, size_t width) {
    // A page that grows too long loses its last lines here instead of overwriting the footer and
    // the frame.
    if (row > kLastBodyRow) return;
    SetColours(tracker, foreground, 0);
    PrintAt(tracker, row, column, text.substr(0, width));
  };
  if (!open_thing.empty()) {
    line(kKeyColumn, 15, open_thing, kHelpNoteWidth);
    row += 2;
  }
  for (const HelpSection& section : content.sections) {
    if (!section.heading.empty()) {
      // A blank row sets the heading off from what is above it, except at the top of the body.
      if (row != kFirstBodyRow) ++row;
      line(kKeyColumn, 14, section.heading, kHelpNoteWidth);
      ++row;
    }
    for (const HelpLine& help : section.lines) {
      if (help.key.empty()) {
        line(kKeyColumn, 7, help.text, kHelpNoteWidth);
      } else {
        line(kKeyColumn, 10, help.key, kHelpKeyWidth);
        line(kTextColumn, 7, help.text, kHelpTextWidth);
      }
      ++row;
    }
  }
}

}  // namespace

bool IsHelpKey(const std::string& key) { return IsExtendedKey(key, AltLetterScan('H')); }

void ShowHelp(Tracker& tracker, HelpPage page, std::string_view open_thing) {
  const KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  platform::TextScreen& vga = tracker.screen();
  const CoveredScreen kept = Keep(vga);
  const HelpContent& content = HelpFor(page);
  vga.SetCursorVisible(false);
  DrawBox(tracker, content.title);
  DrawBody(tracker, content, open_thing);
  for (;;) {
    vga.SetCursorVisible(false);
    const std::string key = NextKey(tracker);
    // Any other key, a MIDI note included, is dropped here and does not reach the screen below.
    if (IsHelpKey(key) || IsCharacterKey(key, kEscKey)) break;
  }
  PutBack(vga, kept);
}

}  // namespace wavelorn::screen
