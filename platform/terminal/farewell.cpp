/*
 * Copies the top rows of the 25-row screen into one string, row by row, adding a colour sequence
 * only where a visible character changes the foreground.
 */
#include "platform/terminal/farewell.h"

#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

namespace wavelorn::platform {

std::string FarewellText(const TextScreen& screen, ColourKind kind, bool utf8) {
  if (screen.rows() != 25) return {};
  // With the cursor at column 1 of row 4, rows 1 to 3 are copied; at column 1 of row 1 this is 0
  // and the text stays empty.
  const int last_row = screen.cursor_column() > 1 ? screen.cursor_row() : screen.cursor_row() - 1;
  const TerminalPalette palette(kind, ScreenPalette(screen));
  std::string text;
  for (int row = 1; row <= last_row; ++row) {
    int length = kScreenColumns;
    while (length > 0 && screen.At(row, length).character == ' ') --length;
    int colour = -1;  // none set yet on this line
    for (int column = 1; column <= length; ++column) {
      const Cell& cell = screen.At(row, column);
      const int foreground = cell.attribute & 15;
      // A blank shows no colour, so it never costs a colour change.
      if (cell.character != ' ' && foreground != colour) {
        text += palette.SgrForeground(foreground);
        colour = foreground;
      }
      const char32_t glyph = TerminalGlyph(cell.character, utf8);
      text += utf8 ? Cp437ToUtf8(cell.character) : std::string(1, static_cast<char>(glyph));
    }
    // This reset is why each line starts again with no colour set.
    if (colour >= 0 && kind != ColourKind::kMonochrome) text += "\x1b[0m";
    text += '\n';
  }
  return text;
}

}  // namespace wavelorn::platform
