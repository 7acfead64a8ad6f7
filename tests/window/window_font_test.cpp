// The window's 256 glyphs against the console font they come from: every character the
// font draws under its own name is that bitmap, and the box pieces, which the font lends
// to one another, meet their neighbours where code page 437 joins them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/cp437.h"
#include "platform/window/box_pieces.h"
#include "platform/window/vga_font.h"

namespace wavelorn::platform {
namespace {

std::string Picture(const std::array<uint8_t, 16>& lines, int height) {
  std::string out;
  for (int line = 0; line < height; ++line) {
    for (int x = 0; x < 8; ++x) out += (lines[line] & (0x80 >> x)) ? '#' : '.';
    out += '\n';
  }
  return out;
}

// The arms of each box piece 179-218 as code page 437 draws them: up, down, left, right,
// each 0 (none), 1 (single line) or 2 (double line).
struct BoxPiece {
  int code;
  const char* arms;  // "udlr"
};
constexpr BoxPiece kBoxPieces[] = {
    {179, "1100"}, {180, "1110"}, {181, "1120"}, {182, "2210"}, {183, "0210"}, {184, "0120"},
    {185, "2220"}, {186, "2200"}, {187, "0220"}, {188, "2020"}, {189, "2010"}, {190, "1020"},
    {191, "0110"}, {192, "1001"}, {193, "1011"}, {194, "0111"}, {195, "1101"}, {196, "0011"},
    {197, "1111"}, {198, "1102"}, {199, "2201"}, {200, "2002"}, {201, "0202"}, {202, "2022"},
    {203, "0222"}, {204, "2202"}, {205, "0022"}, {206, "2222"}, {207, "1022"}, {208, "2011"},
    {209, "0122"}, {210, "0211"}, {211, "2001"}, {212, "1002"}, {213, "0102"}, {214, "0201"},
    {215, "2211"}, {216, "1122"}, {217, "1010"}, {218, "0101"},
};

bool IsBoxPiece(int code) { return code >= 179 && code <= 218; }

struct Mode {
  int rows;
  int height;
  const char* console_font;
};
constexpr Mode kModes[] = {{50, 8, kFont8File}, {25, 16, kFont16File}};

TEST(WindowFontGlyphs, EveryCharacterIsTheConsoleFontsOwnOrJoinsItsLines) {
  for (const Mode& mode : kModes) {
    std::string error;
    const auto window = LoadTextFont(mode.rows, error);
    ASSERT_TRUE(window) << error;
    const auto console = ReadPsfFont(std::string(kConsoleFontDir) + "/" + mode.console_font, error);
    ASSERT_TRUE(console) << error;
    ASSERT_EQ(console->glyph_height, mode.height);
    int compared = 0;
    for (int code = 0; code < 256; ++code) {
      const char32_t point = Cp437ToUnicode(static_cast<uint8_t>(code));
      const auto slot = console->GlyphFor(point);
      std::array<uint8_t, 16> console_lines{};
      if (slot) std::copy_n(console->glyphs[*slot].begin(), mode.height, console_lines.begin());
      const auto& shown = window->glyphs[code];
      // The 8-line fonts draw the Greek letters and the signs after them with other
      // characters' bitmaps (Sigma as the box piece 195).
      if (mode.height == 8 && code >= 224 && code <= 240) {
        EXPECT_NE(shown, console_lines) << "character " << code;
        continue;
      }
      if (!slot) continue;  // the font lacks it: another font draws it
      const bool blank = std::all_of(console_lines.begin(), console_lines.end(),
                                     [](uint8_t b) { return b == 0; });
      const bool own = console->FirstPointOf(*slot) == point;
      if (own && !(mode.height == 8 && IsMixedBoxPiece(code))) {
        ++compared;
        EXPECT_EQ(Picture(shown, mode.height), Picture(console_lines, mode.height))
            << mode.rows << " rows, character " << code;
      } else {
        // Only box pieces are lent another's bitmap (the double lines the single ones');
        // their own shapes come from elsewhere and are checked by the joins below.
        EXPECT_TRUE(IsBoxPiece(code) || code == 30 || code == 31 || blank)
            << mode.rows << " rows, character " << code << " is a stand-in in the console font";
      }
    }
    EXPECT_GT(compared, 190) << mode.rows << " rows";
  }
}

TEST(WindowFontGlyphs, BoxPiecesJoinWhereCodePage437JoinsThem) {
  for (const Mode& mode : kModes) {
    std::string error;
    const auto font = LoadTextFont(mode.rows, error);
    ASSERT_TRUE(font) << error;
    const int last = mode.height - 1;
    // A horizontal arm as the lines it inks at a cell's edge; a vertical one as the
    // pixels it inks at the top or bottom line. The lines themselves set the measure:
    // 196 and 205 across, 179 and 186 down.
    const auto edge_lines = [&](int code, uint8_t column_bit) {
      uint32_t lines = 0;
      for (int line = 0; line < mode.height; ++line)
        if (font->glyphs[code][line] & column_bit) lines |= 1u << line;
      return lines;
    };
    const uint32_t across[3] = {0, edge_lines(196, 0x80), edge_lines(205, 0x80)};
    const uint8_t down[3] = {0, font->glyphs[179][0], font->glyphs[186][0]};
    ASSERT_NE(across[1], 0u);
    ASSERT_NE(across[1], across[2]);
    ASSERT_NE(down[1], 0);
    ASSERT_NE(down[1], down[2]);
    for (const BoxPiece& piece : kBoxPieces) {
      const auto& glyph = font->glyphs[piece.code];
      const auto arm = [&](int i) { return piece.arms[i] - '0'; };
      const std::string where =
          std::to_string(mode.rows) + " rows, character " + std::to_string(piece.code) + "\n" +
          Picture(glyph, mode.height);
      EXPECT_EQ(glyph[0], down[arm(0)]) << "up arm, " << where;
      EXPECT_EQ(glyph[last], down[arm(1)]) << "down arm, " << where;
      EXPECT_EQ(edge_lines(piece.code, 0x80), across[arm(2)]) << "left arm, " << where;
      EXPECT_EQ(edge_lines(piece.code, 0x01), across[arm(3)]) << "right arm, " << where;
    }
  }
}

}  // namespace
}  // namespace wavelorn::platform
