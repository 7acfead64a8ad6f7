#pragma once
// The keys as the keyboard delivers them, named once. An ordinary key is one
// character; an extended key is the character 0 followed by its PC scan code.
//
// | key                         | scan code                | key     | scan code |
// |-----------------------------|--------------------------|---------|-----------|
// | F1-F10                      | 59-68                    | Home    | 71        |
// | F11, F12                    | 133, 134                 | Up      | 72        |
// | Alt+Q ... Alt+P             | 16-25 (the top row)      | PgUp    | 73        |
// | Alt+A ... Alt+L             | 30-38 (the middle row)   | Left    | 75        |
// | Alt+Z ... Alt+M             | 44-50 (the bottom row)   | Right   | 77        |
// |                             |                          | End     | 79        |
// |                             |                          | Down    | 80        |
// |                             |                          | PgDn    | 81        |
// |                             |                          | Ins     | 82        |
// |                             |                          | Del     | 83        |

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_conversions.h"

namespace wavelorn::screen {
// Callers that test many keys may take these names in with `using namespace screen::keys`.
inline namespace keys {

enum ScanCode : uint8_t {
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF3 = 61,
  kScanF4 = 62,
  kScanF5 = 63,
  kScanF6 = 64,
  kScanF7 = 65,
  kScanF8 = 66,
  kScanF9 = 67,
  kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};

// The scan code Alt and a letter give (either case); 0 for anything that is no letter.
constexpr uint8_t AltLetterScan(char letter) {
  constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr uint8_t kFirstScan[] = {16, 30, 44};
  letter = platform::UpperLetter(letter);
  for (int row = 0; row < 3; ++row) {
    const size_t at = kRows[row].find(letter);
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirstScan[row] + at);
  }
  return 0;
}

// Ordinary keys that are control characters.
inline constexpr char kBackspaceKey = '\b';
inline constexpr char kTabKey = '\t';
inline constexpr char kEnterKey = '\r';
inline constexpr char kEscKey = '\x1b';
// Ctrl and a letter give the letter's place in the alphabet.
constexpr char CtrlKey(char letter) { return static_cast<char>(letter - 'A' + 1); }
inline constexpr char kCtrlL = CtrlKey('L');
inline constexpr char kCtrlN = CtrlKey('N');
inline constexpr char kCtrlQ = CtrlKey('Q');
inline constexpr char kCtrlR = CtrlKey('R');
inline constexpr char kCtrlS = CtrlKey('S');

inline bool IsExtendedKey(std::string_view key, uint8_t scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan;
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
inline std::string ExtendedKey(uint8_t scan) {
  return std::string(1, '\0') + static_cast<char>(scan);
}
// The text EditField leaves for Esc.
inline std::string EscapeText() { return std::string(1, kEscKey); }

}  // namespace keys
}  // namespace wavelorn::screen
