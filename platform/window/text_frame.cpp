/*
 * Turns the text screen into 32-bit pixels in two stages. CaptureFrame copies what shows into a
 * FrameContents, and DrawCell paints single cells from that copy, the font and a blink phase.
 * DrawTextFrame paints every cell of the mode, while UpdateTextFrame compares two captures with
 * their phases and repaints only cells that differ. Blink timing is computed from elapsed time
 * alone, so no state is kept between calls; the caller holds the previous contents, phase and
 * pixels. The rows times the font height must fit in kFrameHeight, because DrawCell writes at the
 * computed offset unchecked.
 */
#include "platform/window/text_frame.h"

#include <algorithm>
#include <cmath>

namespace wavelorn::platform {

// Even-numbered periods show and odd ones hide. At frame 20, 20 / 8 = 2 shows the cursor and 20 /
// 16 = 1 hides blinking characters.
BlinkPhase BlinkPhaseAt(double elapsed_s) {
  const auto frame = static_cast<int64_t>(std::floor(elapsed_s * kVgaFrameRate_hz));
  return {.characters_shown = (frame / kCharacterBlinkFrames) % 2 == 0,
          .cursor_shown = (frame / kCursorBlinkFrames) % 2 == 0};
}

double SecondsToNextBlinkChange(double elapsed_s) {
  // The cursor changes at every multiple of its period, and the characters' changes
  // fall on some of those.
  const double frames = elapsed_s * kVgaFrameRate_hz;
  // Adding 1 after the floor keeps the wait above zero on an exact boundary: frame 16 gives 24,
  // not 16, and frame 20 also gives 24.
  const double next = (std::floor(frames / kCursorBlinkFrames) + 1) * kCursorBlinkFrames;
  return (next - frames) / kVgaFrameRate_hz;
}

uint32_t DacToArgb(Rgb6 colour) {
  const auto eight = [](uint8_t six) {
    // Adding 31, about half of 63, rounds to nearest: 32 becomes 8191 / 63 = 130, and 63 becomes
    // 255. The mask drops the two bits above the 6-bit range.
    return static_cast<uint32_t>(((six & 63) * 255 + 31) / 63);
  };
  return 0xFF000000u | (eight(colour.red) << 16) | (eight(colour.green) << 8) | eight(colour.blue);
}

bool HasBlinkingCells(const TextScreen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (screen.At(row, column).attribute & 0x80) return true;
  return false;
}

bool CursorDrawn(const TextScreen& screen, int glyph_height) {
  const int first = screen.cursor_first_scan_line();
  return screen.cursor_visible() && first >= 0 && first < glyph_height &&
         first <= screen.cursor_last_scan_line();
}

// Cells beyond the current rows, and the cursor fields when no cursor is drawn, keep their
// defaults, so differences there never make two captures unequal.
FrameContents CaptureFrame(const TextScreen& screen, int glyph_height) {
  FrameContents contents;
  contents.rows = screen.rows();
  for (int row = 1; row <= screen.rows(); ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      contents.cells[(row - 1) * kScreenColumns + column - 1] = screen.At(row, column);
  contents.blinking_cells = HasBlinkingCells(screen);
  for (int c = 0; c < 16; ++c) contents.palette[c] = screen.TextColour(c);
  contents.cursor_drawn = CursorDrawn(screen, glyph_height);
  if (contents.cursor_drawn) {
    contents.cursor_row = screen.cursor_row();
    contents.cursor_column = screen.cursor_column();
    contents.cursor_first = screen.cursor_first_scan_line();
    contents.cursor_last = std::min(screen.cursor_last_scan_line(), glyph_height - 1);
  }
  return contents;
}

namespace {

using Palette = std::array<uint32_t, 16>;

Palette ArgbPalette(const FrameContents& contents) {
  Palette palette{};
  for (int c = 0; c < 16; ++c) palette[c] = DacToArgb(contents.palette[c]);
  return palette;
}

// The cursor lines drawn over cell `index`, first > last when none.
std::pair<int, int> CursorLinesAt(const FrameContents& contents, BlinkPhase phase, int index) {
  if (!phase.cursor_shown || !contents.cursor_drawn ||
      index != (contents.cursor_row - 1) * kScreenColumns + contents.cursor_column - 1)
    return {0, -1};
  return {contents.cursor_first, contents.cursor_last};
}

void DrawCell(const FrameContents& contents, const Palette& palette, const TextFont& font,
              BlinkPhase phase, int index, std::vector<uint32_t>& pixels) {
  const Cell& cell = contents.cells[index];
  // Bit 7 is the blink flag, so only three bits select the background: 0x9F blinks in colour 15 on
  // colour 1.
  const uint32_t background = palette[(cell.attribute >> 4) & 7];
  const uint32_t foreground = palette[cell.attribute & 15];
  const bool hidden = (cell.attribute & 0x80) && !phase.characters_shown;
  const auto& glyph = font.glyphs[cell.character];
  // The cursor takes the foreground colour of the cell it stands on, blinking or not.
  const auto [cursor_first, cursor_last] = CursorLinesAt(contents, phase, index);
  const int height = font.height;
  // Cell 85 in an 8-line font is row 1, column 5 from zero, so it starts at pixel 8 * 640 + 40 =
  // 5160.
  uint32_t* out = pixels.data() +
                  static_cast<size_t>((index / kScreenColumns) * height) * kFrameWidth +
                  (index % kScreenColumns) * 8;
  for (int line = 0; line < height; ++line, out += kFrameWidth) {
    const bool cursor = line >= cursor_first && line <= cursor_last;
    const uint8_t bits = cursor ? 0xFF : hidden ? 0 : glyph[line];
    for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? foreground : background;
  }
}

}  // namespace

void DrawTextFrame(const TextScreen& screen, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels) {
  DrawTextFrame(CaptureFrame(screen, font.height), font, phase, pixels);
}

void DrawTextFrame(const FrameContents& contents, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels) {
  pixels.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  const Palette palette = ArgbPalette(contents);
  for (int index = 0; index < contents.rows * kScreenColumns; ++index)
    DrawCell(contents, palette, font, phase, index, pixels);
}

FrameRect UpdateTextFrame(const FrameContents& before, BlinkPhase before_phase,
                          const FrameContents& now, BlinkPhase phase, const TextFont& font,
                          std::vector<uint32_t>& pixels) {
  // A palette change can recolour any cell, and a buffer of another size holds no earlier frame to
  // build on. The font is not compared, so `pixels` must have been drawn with this same one.
  if (before.rows != now.rows || before.palette != now.palette ||
      pixels.size() != static_cast<size_t>(kFrameWidth) * kFrameHeight) {
    DrawTextFrame(now, font, phase, pixels);
    return kWholeFrame;
  }
  const Palette palette = ArgbPalette(now);
  const bool blink_changed = before_phase.characters_shown != phase.characters_shown;
  FrameRect drawn;
  for (int index = 0; index < now.rows * kScreenColumns; ++index) {
    const Cell& cell = now.cells[index];
    // Comparing cursor lines under both phases repaints the cell a cursor left as well as the one
    // it entered.
    const bool changed =
        cell != before.cells[index] || (blink_changed && (cell.attribute & 0x80)) ||
        CursorLinesAt(before, before_phase, index) != CursorLinesAt(now, phase, index);
    if (!changed) continue;
    DrawCell(now, palette, font, phase, index, pixels);
    const int top = (index / kScreenColumns) * font.height;
    const int left = (index % kScreenColumns) * 8;
    if (drawn.empty()) drawn = {left, top, left + 7, top + font.height - 1};
    drawn.left = std::min(drawn.left, left);
    drawn.right = std::max(drawn.right, left + 7);
    // Cells come in row order, so the first one drawn fixes the top and the latest sets the
    // bottom; left and right need min and max.
    drawn.bottom = top + font.height - 1;
  }
  return drawn;
}

}  // namespace wavelorn::platform
