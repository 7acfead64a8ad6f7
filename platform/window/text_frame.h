#pragma once
// Page 0 of the text screen as the VGA shows it: 640x400 pixels, 8x8 cells in the 50-row
// mode and 8x16 in the 25-row mode, colours from the DAC, blinking characters and the
// cursor on the VGA's own frame counter. No window system here: the window front-end
// uploads the pixels.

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

// Draws page 0 into `pixels` (kFrameWidth x kFrameHeight, row by row).
void DrawTextFrame(const TextScreen& screen, const TextFont& font, BlinkPhase phase,
                   std::vector<uint32_t>& pixels);

}  // namespace wavelorn::platform
