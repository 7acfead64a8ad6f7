#pragma once
// The keys as a PC keyboard delivers them, named once for every front-end and for the
// program. An ordinary key is one character; an extended key is kExtendedPrefix (the
// character 0) followed by its scan code.
//
// | key        | plain    | Shift    | Ctrl     | Alt      |
// |------------|----------|----------|----------|----------|
// | F1-F10     | 59-68    | 84-93    | 94-103   | 104-113  |
// | F11, F12   | 133, 134 | 135, 136 | 137, 138 | 139, 140 |
// | Home       | 71       | 71       | 119      | 151      |
// | Up         | 72       | 72       | 141      | 152      |
// | PgUp       | 73       | 73       | 132      | 153      |
// | Left       | 75       | 75       | 115      | 155      |
// | keypad 5   | 76       | 76       | 143      | -        |
// | Right      | 77       | 77       | 116      | 157      |
// | End        | 79       | 79       | 117      | 159      |
// | Down       | 80       | 80       | 145      | 160      |
// | PgDn       | 81       | 81       | 118      | 161      |
// | Ins        | 82       | 82       | 146      | 162      |
// | Del        | 83       | 83       | 147      | 163      |
// | Tab        | char 9   | 15       | 148      | 165      |
// | Enter      | char 13  | char 13  | char 10  | 28       |
// | Backspace  | char 8   | char 8   | char 127 | 14       |
//
// Alt with a letter gives the letter key's scan code (Q 16 ... P 25, A 30 ... L 38,
// Z 44 ... M 50); Alt with 1-9, 0, "-", "=" gives 120-131; Alt with "[", "]", ";", "'",
// "`", "\", ",", ".", "/" gives the enhanced keyboard's 26, 27, 39, 40, 41, 43, 51, 52,
// 53. Ctrl with "@" (or the space bar) gives the extended code 3.

#include <cstdint>
#include <string>
#include <string_view>

namespace wavelorn::platform {

inline constexpr char kExtendedPrefix = '\0';

enum ScanCode : uint8_t {
  kScanCtrlAt = 3,
  kScanAltBackspace = 14,
  kScanShiftTab = 15,
  kScanAltQ = 16,  // the top letter row, Q to P, follows
  kScanAltLeftBracket = 26,
  kScanAltRightBracket = 27,
  kScanAltEnter = 28,
  kScanAltA = 30,  // the middle letter row, A to L, follows
  kScanAltSemicolon = 39,
  kScanAltQuote = 40,
  kScanAltBackquote = 41,
  kScanAltBackslash = 43,
  kScanAltZ = 44,  // the bottom letter row, Z to M, follows
  kScanAltComma = 51,
  kScanAltPeriod = 52,
  kScanAltSlash = 53,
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
  kScanCentre = 76,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanShiftF1 = 84,  // to Shift+F10 at 93
  kScanCtrlF1 = 94,   // to Ctrl+F10 at 103
  kScanAltF1 = 104,   // to Alt+F10 at 113
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlPgDn = 118,
  kScanCtrlHome = 119,
  kScanAlt1 = 120,  // Alt with 1-9, 0, "-", "=" to 131
  kScanCtrlPgUp = 132,
  kScanF11 = 133,
  kScanF12 = 134,
  kScanShiftF11 = 135,
  kScanShiftF12 = 136,
  kScanCtrlF11 = 137,
  kScanCtrlF12 = 138,
  kScanAltF11 = 139,
  kScanAltF12 = 140,
  kScanCtrlUp = 141,
  kScanCtrlCentre = 143,
  kScanCtrlDown = 145,
  kScanCtrlIns = 146,
  kScanCtrlDel = 147,
  kScanCtrlTab = 148,
  kScanAltHome = 151,
  kScanAltUp = 152,
  kScanAltPgUp = 153,
  kScanAltLeft = 155,
  kScanAltRight = 157,
  kScanAltEnd = 159,
  kScanAltDown = 160,
  kScanAltPgDn = 161,
  kScanAltIns = 162,
  kScanAltDel = 163,
  kScanAltTab = 165,
};

// The scan code Alt and a letter give (either case); 0 for anything that is no letter.
constexpr uint8_t AltLetterScan(char32_t letter) {
  constexpr std::u32string_view kRows[] = {U"QWERTYUIOP", U"ASDFGHJKL", U"ZXCVBNM"};
  constexpr uint8_t kFirstScan[] = {kScanAltQ, kScanAltA, kScanAltZ};
  if (letter >= U'a' && letter <= U'z') letter -= U'a' - U'A';
  for (int row = 0; row < 3; ++row) {
    const size_t at = kRows[row].find(letter);
    if (at != std::u32string_view::npos) return static_cast<uint8_t>(kFirstScan[row] + at);
  }
  return 0;
}

// The scan code Alt and a key of the digit row give: "1" to "9", "0", "-", "=" plain or
// shifted ("!" is Alt with Shift+1); 0 for other characters.
constexpr uint8_t AltDigitRowScan(char32_t character) {
  constexpr std::u32string_view kPlain = U"1234567890-=";
  constexpr std::u32string_view kShifted = U"!@#$%^&*()_+";
  size_t at = kPlain.find(character);
  if (at == std::u32string_view::npos) at = kShifted.find(character);
  return at == std::u32string_view::npos ? 0 : static_cast<uint8_t>(kScanAlt1 + at);
}

// Ordinary keys that are control characters.
inline constexpr char kBackspaceKey = '\b';
inline constexpr char kTabKey = '\t';
inline constexpr char kCtrlEnterKey = '\n';
inline constexpr char kEnterKey = '\r';
inline constexpr char kEscKey = '\x1b';
inline constexpr char kCtrlBackspaceKey = '\x7f';
// Ctrl and a letter of either case (or one of "@[\]^_") give the control character with
// the same low five bits.
constexpr char CtrlKey(char letter) { return static_cast<char>(letter & 0x1F); }

inline std::string ExtendedKey(uint8_t scan) {
  return std::string(1, kExtendedPrefix) + static_cast<char>(scan);
}

}  // namespace wavelorn::platform
