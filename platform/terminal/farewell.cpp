/*
 * Copies the screen's text, row by row, into one string to be printed later, as UTF-8 or ASCII.
 */
#include "platform/terminal/farewell.h"

#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

namespace wavelorn::platform {

std::string FarewellText(const TextScreen& screen, bool utf8) {
  if (screen.rows() != 25) return {};
  // With the cursor at row 1, column 1 this gives 0, so the loop never runs and the text is empty.
  const int last_row = screen.cursor_column() > 1 ? screen.cursor_row() : screen.cursor_row() - 1;
  std::string text;
  for (int row = 1; row <= last_row; ++row) {
    int length = kScreenColumns;
    while (length > 0 && screen.At(row, length).character == ' ') --length;
    for (int column = 1; column <= length; ++column) {
      const uint8_t character = screen.At(row, column).character;
      text += utf8 ? Cp437ToUtf8(character)
                   : std::string(1, static_cast<char>(TerminalGlyph(character, false)));
    }
    text += '\n';
  }
  return text;
}

}  // namespace wavelorn::platform
