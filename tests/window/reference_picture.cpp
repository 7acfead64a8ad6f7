/*
 * Works out each pixel on its own: its position gives the cell and the glyph bit, the cell's
 * attribute byte gives two colour numbers, and the screen's palette turns the chosen one into
 * 24-bit colour. The phase decides whether blinking characters and the cursor count as shown.
 */
#include "tests/window/reference_picture.h"

namespace wavelorn::testing {

std::vector<uint32_t> ReferencePicture(const platform::TextScreen& screen,
                                       const platform::TextFont& font, ReferencePhase phase) {
  constexpr int kWidth = 640;
  constexpr int kHeight = 400;
  // 50 rows give cells of 8 lines, 25 rows cells of 16, so the font passed in must have that
  // height.
  const int cell_height = kHeight / screen.rows();
  // The DAC's 6 bits reach the full 8-bit range with the top bits repeated below.
  const auto colour = [&](int index) {
    const platform::Rgb6 c = screen.TextColour(index);
    // 35 becomes 140 | 2 = 142 (0x8E), and 63 becomes 252 | 3 = 255.
    const auto widen = [](int six) { return static_cast<uint32_t>((six << 2) | (six >> 4)); };
    return (widen(c.red) << 16) | (widen(c.green) << 8) | widen(c.blue);
  };
  std::vector<uint32_t> picture(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int row = y / cell_height + 1;
      const int column = x / 8 + 1;
      const int line = y % cell_height;
      const platform::Cell& cell = screen.At(row, column);
      const int foreground = cell.attribute & 0x0F;
      const int background = (cell.attribute >> 4) & 0x07;
      const bool blinks = (cell.attribute & 0x80) != 0;
      // Bit 7 of a glyph's byte is its leftmost pixel.
      bool lit = (font.glyphs[cell.character][line] >> (7 - x % 8)) & 1;
      // A hidden character leaves its background; the cursor can still light its own lines there.
      if (blinks && !phase.blinking_shown) lit = false;
      const bool under_cursor = phase.cursor_shown && screen.cursor_visible() &&
                                row == screen.cursor_row() && column == screen.cursor_column() &&
                                line >= screen.cursor_first_scan_line() &&
                                line <= screen.cursor_last_scan_line();
      picture[y * kWidth + x] = colour(lit || under_cursor ? foreground : background);
    }
  }
  return picture;
}

std::vector<std::vector<uint32_t>> AllBlinkPictures(const platform::TextScreen& screen,
                                                    const platform::TextFont& font) {
  std::vector<std::vector<uint32_t>> pictures;
  for (bool blinking : {true, false})
    for (bool cursor : {true, false})
      pictures.push_back(ReferencePicture(screen, font, {blinking, cursor}));
  return pictures;
}

}  // namespace wavelorn::testing
