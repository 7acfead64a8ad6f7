#pragma once
// The picture the VGA makes of a text screen, drawn pixel by pixel from the cells, the
// font's glyphs and the DAC, independently of the window's own drawing code: what the
// window's tests compare its frames and screenshots with.

#include <cstdint>
#include <vector>

#include "platform/text_screen.h"
#include "platform/window/vga_font.h"

namespace wavelorn::testing {

struct ReferencePhase {
  bool blinking_shown = true;
  bool cursor_shown = true;
};

// 640x400 pixels as 0xRRGGBB, row by row.
std::vector<uint32_t> ReferencePicture(const platform::TextScreen& screen,
                                       const platform::TextFont& font, ReferencePhase phase);

// The four pictures a moment of the VGA's blinking can show.
std::vector<std::vector<uint32_t>> AllBlinkPictures(const platform::TextScreen& screen,
                                                    const platform::TextFont& font);

}  // namespace wavelorn::testing
