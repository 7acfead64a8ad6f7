/*
 * Turns named keys and typed characters into key codes paired with shift flags. A named key is a
 * row in a table and its modifiers choose the column. A character passes through as itself, is
 * converted to code page 437, or, with Alt, is looked up as a scan code; Backspace, Enter and Tab
 * with Alt go back through the named-key table. Both routes return nothing when no code exists, so
 * callers must test the result.
 */
#include "platform/terminal/key_codes.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace wavelorn::platform {
namespace {

// The zero byte is built by count because a "\0" literal would convert to an empty string.
std::string Extended(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

// One row of the table in the header; 0 means no code, a negative value an ordinary
// character (its negation).
struct ScanCodes {
  int plain, shift, ctrl, alt;
};

// Indexed by the value of TerminalKey, so the rows must keep the order of that enum.
constexpr std::array<ScanCodes, 26> kScanCodes = {{
    {59, 84, 94, 104},   {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},   // Home
    {72, 72, 141, 152},   // Up
    {73, 73, 132, 153},   // PgUp
    {75, 75, 115, 155},   // Left
    {76, 76, 143, 0},     // keypad 5
    {77, 77, 116, 157},   // Right
    {79, 79, 117, 159},   // End
    {80, 80, 145, 160},   // Down
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
    {-9, 15, 148, 165},   // Tab
    {-13, -13, -10, 28},  // Enter
    {-8, -8, -127, 14},   // Backspace
}};

// Scan codes of the letter keys, a to z.
constexpr std::array<uint8_t, 26> kLetterScanCodes = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

constexpr std::u32string_view kShiftedSymbols = U"~!@#$%^&*()_+{}|:\"<>?";
// The capitals of code page 437's accented letters.
constexpr std::u32string_view kCp437Capitals = U"\u00C7\u00C9\u00C4\u00C5\u00C6\u00D6\u00DC\u00D1";

// The enhanced keyboard's Alt codes for the punctuation keys, either case of the key.
int AltPunctuationScanCode(char32_t character) {
  constexpr std::u32string_view kPlain = U"[];'`\\,./";
  constexpr std::u32string_view kShifted = U"{}:\"~|<>?";
  // Runs parallel to both strings above: "{" and "[" are at position 0 and give 26, "?" and "/" at
  // position 8 give 53.
  constexpr std::array<uint8_t, 9> kScans = {26, 27, 39, 40, 41, 43, 51, 52, 53};
  constexpr std::u32string_view kShiftedDigits = U"!@#$%^&*()_+";
  size_t at = kPlain.find(character);
  if (at == std::u32string_view::npos) at = kShifted.find(character);
  if (at != std::u32string_view::npos) return kScans[at];
  at = kShiftedDigits.find(character);
  // Position gives the code: "!" is 0 and gives 120, ")" is 9 and gives 129, "+" is 11 and gives
  // 131, the same as the unshifted keys.
  if (at != std::u32string_view::npos) return 120 + static_cast<int>(at);
  return 0;
}

}  // namespace

std::optional<DecodedKey> DecodeTerminalKey(TerminalKey key, uint8_t modifiers) {
  const ScanCodes& codes = kScanCodes[static_cast<size_t>(key)];
  // A PC keyboard lets Ctrl win over Alt, and Alt over Shift.
  int code = codes.plain;
  if (modifiers & kShiftCtrl) {
    code = codes.ctrl;
  } else if (modifiers & kShiftAlt) {
    code = codes.alt;
  } else if (modifiers & (kShiftLeft | kShiftRight)) {
    code = codes.shift;
  }
  if (code == 0) return std::nullopt;
  // Ctrl+Enter holds -10 and becomes the single character 10; Ctrl+Home holds 119 and becomes the
  // two bytes 0, 119.
  std::string text = code < 0 ? std::string(1, static_cast<char>(-code)) : Extended(code);
  // The flags keep every modifier passed in, even one that lost the choice of column: Ctrl+Alt
  // gives the Ctrl code with both flags.
  return DecodedKey{std::move(text), modifiers};
}

uint8_t ShiftFlagsForCharacter(char32_t character) {
  if (character >= U'A' && character <= U'Z') return kShiftLeft;
  if (kShiftedSymbols.find(character) != std::u32string_view::npos) return kShiftLeft;
  if (kCp437Capitals.find(character) != std::u32string_view::npos) return kShiftLeft;
  // The excluded codes are Backspace, Tab, line feed, Enter and Esc, which have keys of their own
  // and so don't imply Ctrl.
  if (character < 32 && character != 8 && character != 9 && character != 10 && character != 13 &&
      character != 27)
    return kShiftCtrl;
  return 0;
}

std::optional<uint8_t> UnicodeToCp437(char32_t character) {
  // Starts at 128, so an ASCII character is not found here; DecodeCharacter handles those before
  // it calls this.
  for (int code = 128; code < 256; ++code) {
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == character) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

std::optional<DecodedKey> DecodeCharacter(char32_t character, bool alt) {
  const uint8_t shift = ShiftFlagsForCharacter(character);
  if (alt) {
    int scan = 0;
    if (character >= U'a' && character <= U'z') scan = kLetterScanCodes[character - U'a'];
    if (character >= U'A' && character <= U'Z') scan = kLetterScanCodes[character - U'A'];
    if (character >= U'1' && character <= U'9') scan = 120 + static_cast<int>(character - U'1');
    if (character == U'0') scan = 129;
    if (character == U'-') scan = 130;
    if (character == U'=') scan = 131;
    if (scan == 0) scan = AltPunctuationScanCode(character);
    // These keys have no scan code in the lookups above, so they must be caught before the test
    // for 0 drops them.
    if (character == 8 || character == 127)
      return DecodeTerminalKey(TerminalKey::kBackspace, kShiftAlt);
    if (character == 13 || character == 10)
      return DecodeTerminalKey(TerminalKey::kEnter, kShiftAlt);
    if (character == 9) return DecodeTerminalKey(TerminalKey::kTab, kShiftAlt);
    if (scan == 0) return std::nullopt;
    // Alt with "a" or "A" gives scan code 30 either way; only the capital adds the Shift flag.
    return DecodedKey{Extended(scan), static_cast<uint8_t>(shift | kShiftAlt)};
  }
  switch (character) {
    case 0:
      return DecodedKey{Extended(3), kShiftCtrl};  // Ctrl-@, Ctrl-Space
    case 8:
    case 127:
      return DecodedKey{"\b", 0};  // terminals send either for Backspace
    case 10:
    case 13:
      return DecodedKey{"\r", 0};
    default:
      break;
  }
  // Remaining control characters pass unchanged: 3 goes out as character 3 with the Ctrl flag.
  if (character < 128) return DecodedKey{std::string(1, static_cast<char>(character)), shift};
  const std::optional<uint8_t> cp437 = UnicodeToCp437(character);
  if (!cp437) return std::nullopt;
  return DecodedKey{std::string(1, static_cast<char>(*cp437)), shift};
}

}  // namespace wavelorn::platform
