#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace wavelorn::platform {

// The Unicode character that shows code page 437 character `code` as the VGA font draws
// it (control codes as their graphic glyphs: 1 is a smiling face, 25 the down arrow).
char32_t Cp437ToUnicode(uint8_t code);
std::string Cp437ToUtf8(uint8_t code);
std::string Cp437TextToUtf8(const std::string& text);
// The code point of the UTF-8 sequence at `i`, with `i` moved past it. Reads leniently:
// a sequence cut short by the text's end is taken as far as it goes.
char32_t NextUtf8CodePoint(std::string_view text, size_t& i);
// The code page 437 form of a UTF-8 text; characters the code page lacks become '?'.
std::string Utf8ToCp437(std::string_view text);

}  // namespace wavelorn::platform
