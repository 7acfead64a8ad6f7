#pragma once
// The character a terminal shows for a code page 437 character.

#include <cstdint>

namespace wavelorn::platform {

// The code page 437 glyph as Unicode on a UTF-8 terminal. Elsewhere an ASCII stand-in
// that keeps the screens readable: lines and corners of boxes as "-", "|" and "+",
// shades and blocks as "#", arrows as "<>^v", anything else outside ASCII as "?".
char32_t TerminalGlyph(uint8_t code, bool utf8);

}  // namespace wavelorn::platform
