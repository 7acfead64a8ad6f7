#include "platform/host_names.h"

#include <array>
#include <vector>

#include "platform/cp437.h"

namespace wavelorn::platform {
namespace {

// A host name cut into the pieces that take one screen cell each: whole UTF-8
// characters, and single bytes where the bytes are no UTF-8.
struct Piece {
  std::string_view bytes;
  char screen = kNamePlaceholder;
};

// The code page 437 character of a Unicode character outside ASCII's printable range;
// the placeholder where there is none. Control characters are not the code page's
// pictures of them (U+0001 is not the smiling face of code 1).
char ScreenCharacter(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<char>(character);
  if (character < 0x20 || character == 0x7F) return kNamePlaceholder;
  for (int code = 1; code < 256; ++code) {
    if (code >= 0x20 && code < 0x7F) continue;
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == character) return static_cast<char>(code);
  }
  return kNamePlaceholder;
}

std::vector<Piece> Pieces(std::string_view name) {
  std::vector<Piece> pieces;
  size_t i = 0;
  while (i < name.size()) {
    const Utf8Character decoded = DecodeUtf8(name.substr(i));
    if (!decoded.valid) {
      // One placeholder for each byte that is no part of a character.
      pieces.push_back({name.substr(i, 1), kNamePlaceholder});
      ++i;
      continue;
    }
    pieces.push_back({name.substr(i, decoded.length), ScreenCharacter(decoded.character)});
    i += decoded.length;
  }
  return pieces;
}

}  // namespace

std::string HostNameToScreen(std::string_view host_name) {
  std::string shown;
  for (const Piece& piece : Pieces(host_name)) shown += piece.screen;
  return shown;
}

std::string ScreenTextToHostName(std::string_view screen_text, std::string_view original) {
  const std::vector<Piece> pieces = Pieces(original);
  const size_t count = pieces.size();
  size_t prefix = 0;
  while (prefix < count && prefix < screen_text.size() &&
         pieces[prefix].screen == screen_text[prefix])
    ++prefix;
  size_t suffix = 0;
  while (suffix < count - prefix && suffix < screen_text.size() - prefix &&
         pieces[count - 1 - suffix].screen == screen_text[screen_text.size() - 1 - suffix])
    ++suffix;

  std::string host;
  for (size_t i = 0; i < prefix; ++i) host += pieces[i].bytes;
  for (size_t i = prefix; i < screen_text.size() - suffix; ++i) {
    const auto code = static_cast<uint8_t>(screen_text[i]);
    host +=
        code >= 0x20 && code < 0x7F ? std::string(1, static_cast<char>(code)) : Cp437ToUtf8(code);
  }
  for (size_t i = count - suffix; i < count; ++i) host += pieces[i].bytes;
  return host;
}

Utf8Character DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead < 0x80) return {lead, 1, true};
  size_t length = 0;
  char32_t character = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
  } else {
    return {0, 1, false};
  }
  for (size_t k = 1; k < length; ++k) {
    if (k >= bytes.size()) return {};
    const auto next = static_cast<uint8_t>(bytes[k]);
    if ((next & 0xC0) != 0x80) return {0, k, false};
    character = (character << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && character < 0x800) || (length == 4 && character < 0x10000);
  const bool surrogate = character >= 0xD800 && character < 0xE000;
  if (overlong || surrogate || character > 0x10FFFF) return {0, length, false};
  return {character, length, true};
}

}  // namespace wavelorn::platform
