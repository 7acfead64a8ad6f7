#include "platform/window/text_frame.h"

#include <cmath>

namespace wavelorn::platform {

BlinkPhase BlinkPhaseAt(double elapsed_s) {
  const auto frame = static_cast<int64_t>(std::floor(elapsed_s * kVgaFrameRate_hz));
  return {.characters_shown = (frame / kCharacterBlinkFrames) % 2 == 0,
          .cursor_shown = (frame / kCursorBlinkFrames) % 2 == 0};
}

double SecondsToNextBlinkChange(double elapsed_s) {
  // The cursor changes at every multiple of its period, and the characters' changes
  // fall on some of those.
  const double frames = elapsed_s * kVgaFrameRate_hz;
  const double next = (std::floor(frames / kCursorBlinkFrames) + 1) * kCursorBlinkFrames;
  return (next - frames) / kVgaFrameRate_hz;
}

uint32_t DacToArgb(Rgb6 colour) {
  const auto eight = [](uint8_t six) {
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

void DrawTextFrame(const TextScreen& screen, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels) {
  pixels.resize(static_cast<size_t>(kFrameWidth) * kFrameHeight);
  std::array<uint32_t, 16> palette{};
  for (int c = 0; c < 16; ++c) palette[c] = DacToArgb(screen.TextColour(c));
  const int height = font.height;
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      const uint32_t background = palette[(cell.attribute >> 4) & 7];
      const bool hidden = (cell.attribute & 0x80) && !phase.characters_shown;
      const uint32_t foreground = hidden ? background : palette[cell.attribute & 15];
      const auto& glyph = font.glyphs[cell.character];
      uint32_t* out =
          pixels.data() + static_cast<size_t>((row - 1) * height) * kFrameWidth + (column - 1) * 8;
      for (int line = 0; line < height; ++line, out += kFrameWidth) {
        for (int x = 0; x < 8; ++x) out[x] = (glyph[line] & (0x80 >> x)) ? foreground : background;
      }
    }
  }
  if (phase.cursor_shown && CursorDrawn(screen, height)) {
    // The cursor takes the foreground colour of the cell it stands on, blinking or not.
    const Cell& cell = screen.At(screen.cursor_row(), screen.cursor_column());
    const uint32_t colour = palette[cell.attribute & 15];
    const int last = std::min(screen.cursor_last_scan_line(), height - 1);
    for (int line = screen.cursor_first_scan_line(); line <= last; ++line) {
      uint32_t* out = pixels.data() +
                      static_cast<size_t>((screen.cursor_row() - 1) * height + line) * kFrameWidth +
                      (screen.cursor_column() - 1) * 8;
      for (int x = 0; x < 8; ++x) out[x] = colour;
    }
  }
}

}  // namespace wavelorn::platform
