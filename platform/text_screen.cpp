/*
 * Keeps a colour text screen in memory: pages of character cells, a cursor, print colours and
 * palette registers. Printing writes to page 0 at the cursor, with an attribute packed from the
 * current colours, and the DAC calls change the shades those attributes are shown in. Visible
 * changes raise change_count_, so a front-end can compare one number instead of all cells. SetMode
 * resets pages, cursor and print colours but leaves the palette as it stands.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <cassert>

namespace wavelorn::platform {
namespace {

// The attribute controller sends text colour i to this DAC register on a VGA in
// colour text mode; the DAC holds the EGA-compatible default colours there.
constexpr std::array<uint8_t, 16> kTextColourDacIndex = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};
// Entry i is loaded into the register kTextColourDacIndex[i], so colour 6, {42, 21, 0}, lands in
// register 20.
constexpr std::array<Rgb6, 16> kDefaultTextColours = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

}  // namespace

// Bit 4 of the foreground moves to bit 7 of the attribute: foreground 30 on background 1 gives
// 0x80 | 0x10 | 0x0E = 0x9E.
uint8_t MakeAttribute(int foreground, int background) {
  const int blink = (foreground & 16) ? 0x80 : 0;
  return static_cast<uint8_t>(blink | ((background & 7) << 4) | (foreground & 15));
}

TextScreen::TextScreen() {
  for (int i = 0; i < 16; ++i) dac_[kTextColourDacIndex[i]] = kDefaultTextColours[i];
  SetMode(25);
}

void TextScreen::SetMode(int rows) {
  assert(rows == 25 || rows == 50);
  rows_ = rows;
  // The colours are set before the pages are cleared, since ClearPage fills with the current pair.
  foreground_ = 7;
  background_ = 0;
  for (int page = 0; page < kScreenPageCount; ++page) ClearPage(page);
  cursor_row_ = 1;
  cursor_column_ = 1;
  cursor_visible_ = true;
  cursor_first_ = rows == 50 ? 6 : 13;
  cursor_last_ = rows == 50 ? 7 : 14;
  ++change_count_;
}

const Cell& TextScreen::At(int page, int row, int column) const {
  assert(page >= 0 && page < kScreenPageCount);
  // The row is checked against the 50 stored rows, not rows_, so rows 26 to 50 can be reached in
  // 25-row mode though they are not shown.
  assert(row >= 1 && row <= kMaxScreenRows && column >= 1 && column <= kScreenColumns);
  return pages_[page][(row - 1) * kScreenColumns + (column - 1)];
}

// The change is counted when the reference is handed out, so a write through a reference kept from
// earlier goes uncounted; call At again for later writes.
Cell& TextScreen::At(int page, int row, int column) {
  ++change_count_;
  return const_cast<Cell&>(static_cast<const TextScreen&>(*this).At(page, row, column));
}

void TextScreen::CopyPage(int from, int to) {
  assert(from >= 0 && from < kScreenPageCount && to >= 0 && to < kScreenPageCount);
  pages_[to] = pages_[from];
  ++change_count_;
}

void TextScreen::ClearPage(int page) {
  pages_[page].fill(Cell{' ', MakeAttribute(foreground_, background_)});
  ++change_count_;
}

void TextScreen::SetCursor(int row, int column) {
  cursor_row_ = std::clamp(row, 1, rows_);
  cursor_column_ = std::clamp(column, 1, kScreenColumns);
  ++change_count_;
}

void TextScreen::SetCursorVisible(bool visible) {
  cursor_visible_ = visible;
  ++change_count_;
}

void TextScreen::SetCursorShape(int first_scan_line, int last_scan_line) {
  cursor_first_ = first_scan_line;
  cursor_last_ = last_scan_line;
  ++change_count_;
}

// Raises no change count: the pair affects later prints and clears, not cells already on a page.
void TextScreen::SetColours(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 7;
}

void TextScreen::Print(std::string_view text) {
  const uint8_t attribute = MakeAttribute(foreground_, background_);
  for (char ch : text) {
    if (cursor_row_ > rows_) break;
    // Written directly instead of through At, so that a whole Print counts as one change.
    pages_[0][(cursor_row_ - 1) * kScreenColumns + (cursor_column_ - 1)] =
        Cell{static_cast<uint8_t>(ch), attribute};
    if (cursor_column_ < kScreenColumns) {
      ++cursor_column_;
    } else if (cursor_row_ < rows_) {
      cursor_column_ = 1;
      ++cursor_row_;
    } else {
      // Bottom-right corner: the screen never scrolls, so the rest is dropped.
      break;
    }
  }
  ++change_count_;
}

void TextScreen::PrintLine(std::string_view text) {
  Print(text);
  // On the last row the cursor goes back to column 1 of that same row, and the next print
  // overwrites it.
  if (cursor_row_ < rows_) ++cursor_row_;
  cursor_column_ = 1;
  ++change_count_;
}

void TextScreen::ClearScreen() {
  ClearPage(0);
  cursor_row_ = 1;
  cursor_column_ = 1;
}

void TextScreen::WriteDacIndex(uint8_t index) {
  dac_write_index_ = index;
  // Starts the next triple at red, even if the previous one was left half written.
  dac_component_ = 0;
}

void TextScreen::WriteDacData(uint8_t value) {
  Rgb6& entry = dac_[dac_write_index_];
  const auto six_bits = static_cast<uint8_t>(value & 63);
  if (dac_component_ == 0) entry.red = six_bits;
  if (dac_component_ == 1) entry.green = six_bits;
  if (dac_component_ == 2) entry.blue = six_bits;
  if (++dac_component_ == 3) {
    dac_component_ = 0;
    // The 8-bit index wraps from 255 to 0, so it stays inside the 256 entries.
    ++dac_write_index_;
  }
  ++change_count_;
}

Rgb6 TextScreen::TextColour(int colour) const { return dac_[kTextColourDacIndex[colour & 15]]; }

}  // namespace wavelorn::platform
