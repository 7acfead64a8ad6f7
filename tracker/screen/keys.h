#pragma once
// The keys as the keyboard delivers them, with the names the tracker's code uses. The
// codes themselves, and the table of which key gives which, are in platform/pc_keys.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc_keys.h"

namespace wavelorn::screen {
// Callers that test many keys may take these names in with `using namespace screen::keys`.
inline namespace keys {

using platform::ScanCode;
using enum platform::ScanCode;
using platform::AltLetterScan;
using platform::CtrlKey;
using platform::ExtendedKey;
using platform::kBackspaceKey;
using platform::kEnterKey;
using platform::kEscKey;
using platform::kTabKey;

inline constexpr char kCtrlL = CtrlKey('L');
inline constexpr char kCtrlN = CtrlKey('N');
inline constexpr char kCtrlQ = CtrlKey('Q');
inline constexpr char kCtrlR = CtrlKey('R');
inline constexpr char kCtrlS = CtrlKey('S');

inline bool IsExtendedKey(std::string_view key, uint8_t scan) {
  return key.size() == 2 && key[0] == platform::kExtendedPrefix &&
         static_cast<uint8_t>(key[1]) == scan;
}
inline bool IsCharacterKey(std::string_view key, char character) {
  return key.size() == 1 && key[0] == character;
}
inline bool IsDigitKey(std::string_view key) {
  return key.size() == 1 && key[0] >= '0' && key[0] <= '9';
}
// An ordinary key that prints: a blank or above.
inline bool IsPrintableKey(std::string_view key) {
  return key.size() == 1 && static_cast<uint8_t>(key[0]) >= 32;
}
// The text EditField leaves for Esc.
inline std::string EscapeText() { return std::string(1, kEscKey); }

}  // namespace keys
}  // namespace wavelorn::screen
