/*
 * Passes a character code to the code page 437 table for UTF-8, or picks one ASCII character for
 * it by exact code first and by range second.
 */
#include "platform/terminal/glyphs.h"

#include "platform/cp437.h"

namespace wavelorn::platform {
namespace {

char AsciiGlyph(uint8_t code) {
  if (code >= 32 && code < 127) return static_cast<char>(code);
  switch (code) {
    case 0:
    case 255:
      return ' ';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 179:
    case 186:
      return '|';
    case 196:
    case 205:
      return '-';
    case 249:
    case 250:
      return '.';
    case 254:
      return '#';
    default:
      break;
  }
  if ((code >= 176 && code <= 178) || (code >= 219 && code <= 223)) return '#';
  // The switch must come first: 186, 196 and 205 lie in this range too but have already returned
  // as straight lines.
  if (code >= 180 && code <= 218) return '+';  // the rest of the box-drawing set
  return '?';
}

}  // namespace

char32_t TerminalGlyph(uint8_t code, bool utf8) {
  return utf8 ? Cp437ToUnicode(code) : static_cast<char32_t>(AsciiGlyph(code));
}

}  // namespace wavelorn::platform
