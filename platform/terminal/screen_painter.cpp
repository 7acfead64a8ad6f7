#include "platform/terminal/screen_painter.h"

#include <curses.h>

#include <algorithm>
#include <cwchar>

#include "platform/terminal/glyphs.h"

namespace wavelorn::platform {
namespace {

// No glyph the painter ever draws, so a cell holding it is always redrawn.
constexpr char32_t kUnknownGlyph = 0xFFFFFFFF;

int Luminance(Rgb6 colour) { return 3 * colour.red + 6 * colour.green + colour.blue; }

}  // namespace

ScreenPainter::ScreenPainter(ColourKind kind, bool utf8) : kind_(kind) {
  for (int code = 0; code < 256; ++code) {
    char32_t glyph = TerminalGlyph(static_cast<uint8_t>(code), utf8);
    // A glyph the terminal's locale thinks is wide or invisible would shift the rest of
    // the row.
    if (utf8 && wcwidth(static_cast<wchar_t>(glyph)) != 1) glyph = U'?';
    glyphs_[code] = glyph;
  }
}

void ScreenPainter::ApplyPalette(const TextScreen& screen) {
  std::array<Rgb6, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = screen.TextColour(i);
  if (palette_known_ && palette == palette_) return;
  palette_ = palette;
  palette_known_ = true;
  // Cells keep their colour pair numbers, so new colours show only by drawing every cell
  // again with freshly made pairs.
  looks_.fill(Look{});
  pairs_.clear();
  next_pair_ = 1;
  invalid_ = true;
}

const ScreenPainter::Look& ScreenPainter::LookFor(int foreground, int background) {
  Look& look = looks_[foreground * 8 + background];
  if (look.pair >= 0) return look;
  look.pair = 0;
  if (kind_ == ColourKind::kMonochrome) {
    look.reverse = Luminance(palette_[background]) > Luminance(palette_[foreground]);
    return look;
  }
  const TerminalColour fg = ForegroundColour(kind_, palette_[foreground]);
  const TerminalColour bg = BackgroundColour(kind_, palette_[background]);
  look.bold = fg.bold;
  const auto key = std::make_pair(fg.colour, bg.colour);
  const auto found = pairs_.find(key);
  if (found != pairs_.end()) {
    look.pair = found->second;
  } else if (next_pair_ < COLOR_PAIRS &&
             init_extended_pair(next_pair_, fg.colour, bg.colour) == OK) {
    pairs_.emplace(key, next_pair_);
    look.pair = next_pair_++;
  }
  // Out of pairs (only terminals with very few have that): the terminal's own colours.
  return look;
}

void ScreenPainter::DrawCell(int row, int column, const Drawn& drawn) {
  const Look& look = LookFor(drawn.foreground, drawn.background);
  attr_t attributes = A_NORMAL;
  if (look.bold) attributes |= A_BOLD;
  if (look.reverse) attributes |= A_REVERSE;
  const wchar_t text[2] = {static_cast<wchar_t>(drawn.glyph), L'\0'};
  int pair = look.pair;
  cchar_t cell;
  setcchar(&cell, text, attributes, static_cast<short>(pair), &pair);
  // Writing the terminal's bottom-right cell reports an error though it draws it.
  mvwadd_wch(stdscr, row, column, &cell);
}

void ScreenPainter::PlaceCursor(const TextScreen& screen, int rows, int columns) {
  const int row = screen.cursor_row() - 1;
  const int column = screen.cursor_column() - 1;
  int mode = 0;
  if (screen.cursor_visible() && row < rows && column < columns) {
    // A cursor taller than half the character cell is the block the user asked for.
    const int cell_lines = screen.rows() == 50 ? 8 : 16;
    const int height = screen.cursor_last_scan_line() - screen.cursor_first_scan_line() + 1;
    mode = height > cell_lines / 2 ? 2 : 1;
  }
  if (mode != cursor_mode_) {
    curs_set(mode);
    cursor_mode_ = mode;
  }
  leaveok(stdscr, mode == 0 ? TRUE : FALSE);
  if (mode != 0) wmove(stdscr, row, column);
}

void ScreenPainter::Paint(const TextScreen& screen, bool blink_on) {
  ApplyPalette(screen);
  if (screen.rows() != painted_mode_rows_ || LINES != painted_lines_ || COLS != painted_columns_) {
    // A new mode or terminal size: whatever lies outside the screen must go too.
    werase(stdscr);
    painted_mode_rows_ = screen.rows();
    painted_lines_ = LINES;
    painted_columns_ = COLS;
    invalid_ = true;
  }
  if (invalid_) {
    shadow_.fill(Drawn{kUnknownGlyph, 0, 0});
    clearok(curscr, TRUE);
    invalid_ = false;
  }
  const int rows = std::min(screen.rows(), LINES);
  const int columns = std::min(kScreenColumns, COLS);
  has_blinking_cells_ = false;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = screen.At(row + 1, column + 1);
      Drawn drawn{glyphs_[cell.character], static_cast<uint8_t>(cell.attribute & 15),
                  static_cast<uint8_t>((cell.attribute >> 4) & 7)};
      if (cell.attribute & 0x80) {
        has_blinking_cells_ = true;
        if (!blink_on) {
          drawn.foreground = drawn.background;
          if (kind_ == ColourKind::kMonochrome) drawn.glyph = U' ';  // no colours to hide it in
        }
      }
      Drawn& shown = shadow_[row * kScreenColumns + column];
      if (drawn == shown) continue;
      shown = drawn;
      DrawCell(row, column, drawn);
    }
  }
  PlaceCursor(screen, rows, columns);
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace wavelorn::platform
