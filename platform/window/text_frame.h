#pragma once
// Page 0 of the text screen as the VGA shows it: 640x400 pixels, 8x8 cells in the 50-row
// mode and 8x16 in the 25-row mode, colours from the DAC, blinking characters and the
// cursor on the VGA's own frame counter. No window system here: the window front-end
// uploads the pixels.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/text_screen.h"
#include "platform/window/vga_font.h"

namespace wavelorn::platform {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 400;

// The VGA's text modes of 400 lines run at 25.175 MHz / (800 x 449) frames a second. The
// cursor changes every 8 frames; blinking characters every 16.
inline constexpr double kVgaFrameRate_hz = 25175000.0 / (800.0 * 449.0);
inline constexpr int kCursorBlinkFrames = 8;
inline constexpr int kCharacterBlinkFrames = 16;

struct BlinkPhase {
  bool characters_shown = true;  // blinking foregrounds visible
  bool cursor_shown = true;
  bool operator==(const BlinkPhase&) const = default;
};

// The phase `elapsed_s` after the display started, and how long until it next changes.
BlinkPhase BlinkPhaseAt(double elapsed_s);
double SecondsToNextBlinkChange(double elapsed_s);

// 0xAARRGGBB of a DAC entry: the DAC turns 6 bits into its full output range.
uint32_t DacToArgb(Rgb6 colour);

// Whether any cell of page 0 in the current mode has the blink bit.
bool HasBlinkingCells(const TextScreen& screen);
// Whether the cursor shows at all: visible, and its first scan line inside the cell and
// not below the last.
bool CursorDrawn(const TextScreen& screen, int glyph_height);

// Everything of the text screen that shows: page 0 in the current mode, the text
// colours and the cursor when it is drawn. What a front-end compares to tell a change
// that shows from one that does not (a copy into another page, colours set for the next
// print).
struct FrameContents {
  std::array<Cell, kScreenColumns * kMaxScreenRows> cells{};
  std::array<Rgb6, 16> palette{};
  int rows = 0;
  bool blinking_cells = false;
  bool cursor_drawn = false;
  int cursor_row = 0;
  int cursor_column = 0;
  int cursor_first = 0;
  int cursor_last = 0;
  bool operator==(const FrameContents&) const = default;
};

FrameContents CaptureFrame(const TextScreen& screen, int glyph_height);

// Draws page 0 into `pixels` (kFrameWidth x kFrameHeight, row by row).
void DrawTextFrame(const TextScreen& screen, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels);
void DrawTextFrame(const FrameContents& contents, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels);

// A rectangle of a frame's pixels, edges included; empty when left > right.
struct FrameRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;
  bool empty() const { return left > right || top > bottom; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const FrameRect&) const = default;
};
inline constexpr FrameRect kWholeFrame{0, 0, kFrameWidth - 1, kFrameHeight - 1};

// Brings `pixels`, which show `before` in `before_phase`, to `now` in `phase` by drawing
// only the cells whose picture differs (in the same mode and palette; anything else is
// drawn whole). Returns the smallest rectangle holding what it drew: for a cursor that
// blinks, its cell.
FrameRect UpdateTextFrame(const FrameContents& before, BlinkPhase before_phase,
                          const FrameContents& now, BlinkPhase phase, const TextFont& font,
                          std::vector<uint32_t>& pixels);

}  // namespace wavelorn::platform
