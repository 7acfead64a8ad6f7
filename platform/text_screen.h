#pragma once
// The VGA colour text screen as the tracker sees it: four pages of cells in memory,
// a cursor, the current colours and the DAC palette. Front-ends only present page 0;
// nothing here knows about terminals or windows.

#include <array>
#include <cstdint>
#include <string_view>

namespace wavelorn::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;
inline constexpr int kScreenPageCount = 4;

struct Cell {
  uint8_t character = ' ';   // code page 437
  uint8_t attribute = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
  bool operator==(const Cell&) const = default;
};

struct Rgb6 {  // 6-bit DAC intensities, 0-63
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb6&) const = default;
};

// Attribute byte from a program colour pair: foreground 0-31 (16-31 blink), background 0-7.
uint8_t MakeAttribute(int foreground, int background);

class TextScreen {
 public:
  TextScreen();

  // Switching the mode clears every page, homes the cursor and sets colours 7 on 0,
  // as the BIOS mode set does. Only 25 and 50 rows exist.
  void SetMode(int rows);
  int rows() const { return rows_; }

  // Rows and columns are counted from 1, as the program counts them.
  const Cell& At(int page, int row, int column) const;
  Cell& At(int page, int row, int column);
  const Cell& At(int row, int column) const { return At(0, row, column); }
  void CopyPage(int from, int to);
  void ClearPage(int page);  // in the current colours

  void SetCursor(int row, int column);
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  void SetCursorVisible(bool visible);
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorShape(int first_scan_line, int last_scan_line);
  int cursor_first_scan_line() const { return cursor_first_; }
  int cursor_last_scan_line() const { return cursor_last_; }

  void SetColours(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Prints at the cursor in the current colours; wraps at column 80 and never scrolls:
  // whatever would fall below the last row is dropped.
  void Print(std::string_view text);
  void PrintLine(std::string_view text);  // Print, then cursor to column 1 of the next row
  void ClearScreen();                     // page 0 in the current colours, cursor home

  // VGA DAC: port 0x3C8 sets the write index, port 0x3C9 takes red, green, blue in turn
  // and the index moves on after each blue.
  void WriteDacIndex(uint8_t index);
  void WriteDacData(uint8_t value);
  Rgb6 DacEntry(int index) const { return dac_[index & 0xFF]; }
  // The colour text colour 0-15 is shown in, through the attribute controller's map.
  Rgb6 TextColour(int colour) const;

  // Bumped on every change that a front-end would have to show.
  uint64_t change_count() const { return change_count_; }

 private:
  using Page = std::array<Cell, kScreenColumns * kMaxScreenRows>;
  std::array<Page, kScreenPageCount> pages_{};
  int rows_ = 25;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  bool cursor_visible_ = true;
  int cursor_first_ = 6;
  int cursor_last_ = 7;
  int foreground_ = 7;
  int background_ = 0;
  std::array<Rgb6, 256> dac_{};
  uint8_t dac_write_index_ = 0;
  int dac_component_ = 0;
  uint64_t change_count_ = 0;
};

}  // namespace wavelorn::platform
