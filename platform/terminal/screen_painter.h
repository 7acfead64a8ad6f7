#pragma once
// Draws page 0 of the text screen on the current ncurses screen, touching only the cells
// that differ from what it drew last.

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/terminal/colour_match.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

class ScreenPainter {
 public:
  ScreenPainter(ColourKind kind, bool utf8);

  // Brings the terminal up to page 0, the cursor and the palette as they stand. With
  // `blink_on` false, blinking characters are drawn in their background colour.
  void Paint(const TextScreen& screen, bool blink_on);
  // The next Paint redraws every cell: the terminal's contents are not known any more.
  void Invalidate() { invalid_ = true; }
  // Whether the last Paint drew blinking characters, so blink phases need presenting.
  bool has_blinking_cells() const { return has_blinking_cells_; }

 private:
  // A cell as drawn: the glyph and the colours after the blink phase.
  struct Drawn {
    char32_t glyph = 0;
    uint8_t foreground = 0;
    uint8_t background = 0;
    bool operator==(const Drawn&) const = default;
  };
  struct Look {
    int pair = -1;  // not worked out yet
    bool bold = false;
    bool reverse = false;
  };

  void ApplyPalette(const TextScreen& screen);
  const Look& LookFor(int foreground, int background);
  void DrawCell(int row, int column, const Drawn& drawn);
  void PlaceCursor(const TextScreen& screen, int rows, int columns);

  ColourKind kind_;
  std::array<char32_t, 256> glyphs_{};
  std::array<Drawn, kScreenColumns * kMaxScreenRows> shadow_{};
  std::array<Rgb6, 16> palette_{};
  bool palette_known_ = false;
  std::array<Look, 16 * 8> looks_{};
  std::map<std::pair<int, int>, int> pairs_;  // terminal colours to colour pair
  int next_pair_ = 1;
  bool invalid_ = true;
  bool has_blinking_cells_ = false;
  int painted_mode_rows_ = 0;
  int painted_lines_ = 0;
  int painted_columns_ = 0;
  int cursor_mode_ = -1;  // as last given to curs_set
};

}  // namespace wavelorn::platform
