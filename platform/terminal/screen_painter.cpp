#include "platform/terminal/screen_painter.h"

#include <algorithm>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

namespace wavelorn::platform {
namespace {

constexpr const char* kPlainLook = "\x1b[0m";
constexpr int kHidden = 0;
constexpr int kUnderline = 1;
constexpr int kBlock = 2;

}  // namespace

ScreenPainter::ScreenPainter(const TerminalCapabilities& capabilities, ColourKind kind, bool utf8)
    : caps_(capabilities), kind_(kind) {
  for (int code = 0; code < 256; ++code) {
    char32_t glyph = TerminalGlyph(static_cast<uint8_t>(code), utf8);
    // A glyph the terminal's locale thinks is wide or invisible would shift the rest of
    // the row.
    if (utf8 && wcwidth(static_cast<wchar_t>(glyph)) != 1) glyph = U'?';
    if (!utf8) {
      glyphs_[code] = std::string(1, static_cast<char>(glyph));
    } else {
      glyphs_[code] = glyph == U'?' ? "?" : Cp437ToUtf8(static_cast<uint8_t>(code));
    }
  }
}

std::string ScreenPainter::TooSmallText(int rows_needed, int terminal_columns, int terminal_rows) {
  return "Please make the window at least 80x" + std::to_string(rows_needed) + " (it is " +
         std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) + ").";
}

void ScreenPainter::ApplyPalette(const TextScreen& screen) {
  const std::array<Rgb6, 16> palette = ScreenPalette(screen);
  if (terminal_palette_ && palette == palette_) return;
  palette_ = palette;
  terminal_palette_.emplace(kind_, palette);
  for (int fg = 0; fg < 16; ++fg)
    for (int bg = 0; bg < 8; ++bg)
      looks_[fg * 8 + bg] = "\x1b[0;" + terminal_palette_->SgrParameters(fg, bg) + "m";
  look_ = -1;
  invalid_ = true;  // every cell of a changed colour must be drawn again
}

void ScreenPainter::ClearTerminal() {
  // Cleared in the terminal's own colours, whatever the last cell drawn had.
  out_ += kPlainLook;
  out_ += caps_.clear_all;
  look_ = -1;
  cursor_row_ = -1;
}

void ScreenPainter::MoveTo(int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out_ += caps_.Address(row, column);
  cursor_row_ = row;
  cursor_column_ = column;
}

void ScreenPainter::SetLook(int foreground, int background) {
  const int look = foreground * 8 + background;
  if (look == look_) return;
  out_ += looks_[look];
  look_ = look;
}

void ScreenPainter::ShowTooSmall(int rows_needed, int terminal_columns, int terminal_rows) {
  if (showing_too_small_ && painted_columns_ == terminal_columns && painted_rows_ == terminal_rows)
    return;
  showing_too_small_ = true;
  painted_columns_ = terminal_columns;
  painted_rows_ = terminal_rows;
  ClearTerminal();
  if (cursor_mode_ != kHidden) out_ += caps_.hide_cursor;
  cursor_mode_ = kHidden;
  std::string text = TooSmallText(rows_needed, terminal_columns, terminal_rows);
  if (static_cast<int>(text.size()) > terminal_columns)
    text.resize(static_cast<size_t>(std::max(terminal_columns, 0)));
  const int row = std::clamp((terminal_rows - 1) / 2, 0, kMaxScreenRows - 1);
  const int column =
      std::clamp((terminal_columns - static_cast<int>(text.size())) / 2, 0, kScreenColumns - 1);
  if (terminal_rows > 0 && terminal_columns > 0) {
    out_ += caps_.Address(row, column);
    out_ += text;
  }
  cursor_row_ = -1;
  invalid_ = true;  // the whole screen comes back once there is room
}

void ScreenPainter::DrawCell(int row, int column, const Drawn& drawn, int terminal_columns,
                             int terminal_rows) {
  const bool bottom_right = row == terminal_rows - 1 && column == terminal_columns - 1;
  // Where writing the last cell would scroll the screen, it is written with the margins
  // off, or left out where they cannot be turned off.
  const bool scrolls = bottom_right && caps_.auto_margins && !caps_.late_wrap;
  if (scrolls && (caps_.margins_off.empty() || caps_.margins_on.empty())) return;
  MoveTo(row, column);
  SetLook(drawn.foreground, drawn.background);
  if (scrolls) out_ += caps_.margins_off;
  out_ += glyphs_[drawn.character];
  if (scrolls) out_ += caps_.margins_on;
  // Past the last column the terminal's cursor waits to wrap; where exactly is its own
  // business, so the next cell is addressed.
  if (column + 1 >= terminal_columns) {
    cursor_row_ = -1;
  } else {
    cursor_column_ = column + 1;
  }
}

void ScreenPainter::PlaceCursor(const TextScreen& screen, int rows) {
  const int row = screen.cursor_row() - 1;
  const int column = screen.cursor_column() - 1;
  int mode = kHidden;
  if (screen.cursor_visible() && row >= 0 && row < rows && column >= 0 && column < kScreenColumns) {
    // A cursor taller than half the character cell is the block the program asked for.
    const int cell_lines = screen.rows() == 50 ? 8 : 16;
    const int height = screen.cursor_last_scan_line() - screen.cursor_first_scan_line() + 1;
    mode = height > cell_lines / 2 ? kBlock : kUnderline;
  }
  if (mode != cursor_mode_) {
    if (mode == kHidden) {
      out_ += caps_.hide_cursor;
    } else {
      // The normal cursor first: the "very visible" one alone does not undo a hidden
      // cursor everywhere (screen and tmux keep it hidden).
      out_ += caps_.show_cursor;
      if (mode == kBlock) {
        out_ += caps_.block_cursor.empty() ? caps_.very_visible_cursor : caps_.block_cursor;
      } else {
        out_ += caps_.underline_cursor;
      }
    }
    cursor_mode_ = mode;
  }
  if (mode != kHidden) MoveTo(row, column);
}

std::string ScreenPainter::Paint(const TextScreen& screen, bool blink_on, int terminal_columns,
                                 int terminal_rows) {
  out_.clear();
  ApplyPalette(screen);
  if (terminal_columns < kScreenColumns || terminal_rows < screen.rows()) {
    ShowTooSmall(screen.rows(), terminal_columns, terminal_rows);
    return out_;
  }
  if (showing_too_small_ || screen.rows() != painted_mode_rows_ ||
      terminal_columns != painted_columns_ || terminal_rows != painted_rows_) {
    // A new mode or terminal size: whatever lies outside the screen must go too.
    showing_too_small_ = false;
    painted_mode_rows_ = screen.rows();
    painted_columns_ = terminal_columns;
    painted_rows_ = terminal_rows;
    ClearTerminal();
    invalid_ = true;
  }
  if (invalid_) {
    shadow_.fill(Drawn{});
    invalid_ = false;
  }
  const int rows = screen.rows();
  has_blinking_cells_ = false;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& cell = screen.At(row + 1, column + 1);
      Drawn drawn{cell.character, static_cast<uint8_t>(cell.attribute & 15),
                  static_cast<uint8_t>((cell.attribute >> 4) & 7), true};
      if (cell.attribute & 0x80) {
        has_blinking_cells_ = true;
        if (!blink_on) {
          drawn.foreground = drawn.background;
          if (kind_ == ColourKind::kMonochrome) drawn.character = ' ';  // no colours to hide it in
        }
      }
      Drawn& shown = shadow_[row * kScreenColumns + column];
      if (drawn == shown) continue;
      shown = drawn;
      DrawCell(row, column, drawn, terminal_columns, terminal_rows);
    }
  }
  PlaceCursor(screen, rows);
  return out_;
}

}  // namespace wavelorn::platform
