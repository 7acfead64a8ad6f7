#pragma once
// Names between the host and the screen. The host's file names are UTF-8 (or any bytes
// at all); the screen shows code page 437. This is the one place that converts between
// them, so that a name shows the same in the selector, on the file name line and in the
// save field, and a file always opens and saves by its full host name.

#include <string>
#include <string_view>

namespace wavelorn::platform {

// What stands on screen for a character code page 437 does not have, or for a byte that
// is no part of a UTF-8 character: one cell each.
inline constexpr char kNamePlaceholder = '?';

// One screen character per character of the host name: itself where code page 437 has
// it, kNamePlaceholder elsewhere.
std::string HostNameToScreen(std::string_view host_name);

// The host name for a name edited on screen, made from `original`, the host name whose
// screen form the editing started from. The characters at the start and at the end
// that were left as they were keep their host form, placeholders included; the rest,
// typed on screen, is stored as UTF-8.
std::string ScreenTextToHostName(std::string_view screen_text, std::string_view original = {});

// One UTF-8 character from the start of `bytes`, as names and the terminal's input
// carry them. `length` is 0 when the bytes end inside the character; `valid` is false
// for a byte that starts no character (length 1), a character broken off by another
// byte (the length up to it), an overlong form or a surrogate (its whole length).
struct Utf8Character {
  char32_t character = 0;
  size_t length = 0;
  bool valid = false;
};
Utf8Character DecodeUtf8(std::string_view bytes);

}  // namespace wavelorn::platform
