/*
 * Turns a named key or a typed character, with its modifiers, into the code string a PC keyboard
 * would give and the shift flags that go with it. A named key yields a row of four codes from
 * which the modifiers pick one; a character is looked up by value, except that Backspace, Enter
 * and Tab with Alt go through the named keys. Some characters carry a second reading as an Alt
 * letter, kept beside the first and decoded only on request.
 */
#include "platform/terminal/key_codes.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace wavelorn::platform {
namespace {

std::string Extended(int scan_code) { return ExtendedKey(static_cast<uint8_t>(scan_code)); }

// One row of the table in pc_keys.h; 0 means no code, a negative value an ordinary
// character (its negation).
struct ScanCodes {
  int plain, shift, ctrl, alt;
};

constexpr int Character(char c) { return -static_cast<int>(c); }

// F1 to F10 count up from the codes of F1; the keys from F11 on, in TerminalKey's order:
constexpr std::array<ScanCodes, 16> kKeysAfterF10 = {{
    {kScanF11, kScanShiftF11, kScanCtrlF11, kScanAltF11},
    {kScanF12, kScanShiftF12, kScanCtrlF12, kScanAltF12},
    {kScanHome, kScanHome, kScanCtrlHome, kScanAltHome},
    {kScanUp, kScanUp, kScanCtrlUp, kScanAltUp},
    {kScanPgUp, kScanPgUp, kScanCtrlPgUp, kScanAltPgUp},
    {kScanLeft, kScanLeft, kScanCtrlLeft, kScanAltLeft},
    {kScanCentre, kScanCentre, kScanCtrlCentre, 0},
    {kScanRight, kScanRight, kScanCtrlRight, kScanAltRight},
    {kScanEnd, kScanEnd, kScanCtrlEnd, kScanAltEnd},
    {kScanDown, kScanDown, kScanCtrlDown, kScanAltDown},
    {kScanPgDn, kScanPgDn, kScanCtrlPgDn, kScanAltPgDn},
    {kScanIns, kScanIns, kScanCtrlIns, kScanAltIns},
    {kScanDel, kScanDel, kScanCtrlDel, kScanAltDel},
    {Character(kTabKey), kScanShiftTab, kScanCtrlTab, kScanAltTab},
    {Character(kEnterKey), Character(kEnterKey), Character(kCtrlEnterKey), kScanAltEnter},
    {Character(kBackspaceKey), Character(kBackspaceKey), Character(kCtrlBackspaceKey),
     kScanAltBackspace},
}};

// Relies on the order of TerminalKey: kF3 is 2, so its plain code is kScanF1 + 2, while kHome is
// 12 and, less the 10 of kF11, picks row 2 of the table. A key added to the enum needs its row at
// the same place.
constexpr ScanCodes CodesOf(TerminalKey key) {
  const int n = static_cast<int>(key);
  if (key <= TerminalKey::kF10)
    return {kScanF1 + n, kScanShiftF1 + n, kScanCtrlF1 + n, kScanAltF1 + n};
  return kKeysAfterF10[static_cast<size_t>(n - static_cast<int>(TerminalKey::kF11))];
}

constexpr std::u32string_view kShiftedSymbols = U"~!@#$%^&*()_+{}|:\"<>?";
// The capitals of code page 437's accented letters.
constexpr std::u32string_view kCp437Capitals = U"\u00C7\u00C9\u00C4\u00C5\u00C6\u00D6\u00DC\u00D1";

// The enhanced keyboard's Alt codes for the punctuation keys, either case of the key.
int AltPunctuationScanCode(char32_t character) {
  // The three tables run in parallel, so a position in either string is the index of the scan
  // code: "{" is missing from kPlain, stands at 0 in kShifted and gives kScanAltLeftBracket.
  constexpr std::u32string_view kPlain = U"[];'`\\,./";
  constexpr std::u32string_view kShifted = U"{}:\"~|<>?";
  constexpr std::array<uint8_t, 9> kScans = {
      kScanAltLeftBracket, kScanAltRightBracket, kScanAltSemicolon,
      kScanAltQuote,       kScanAltBackquote,    kScanAltBackslash,
      kScanAltComma,       kScanAltPeriod,       kScanAltSlash};
  size_t at = kPlain.find(character);
  if (at == std::u32string_view::npos) at = kShifted.find(character);
  if (at != std::u32string_view::npos) return kScans[at];
  return AltDigitRowScan(character);
}

}  // namespace

std::optional<DecodedKey> DecodeTerminalKey(TerminalKey key, uint8_t modifiers) {
  const ScanCodes codes = CodesOf(key);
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
  std::string text = code < 0 ? std::string(1, static_cast<char>(-code)) : Extended(code);
  // The flags keep every modifier held, even those that lost the choice of code: Ctrl+Alt+Up has
  // the Ctrl code but both flags.
  return DecodedKey{std::move(text), modifiers};
}

uint8_t ShiftFlagsForCharacter(char32_t character) {
  if (character >= U'A' && character <= U'Z') return kShiftLeft;
  if (kShiftedSymbols.find(character) != std::u32string_view::npos) return kShiftLeft;
  if (kCp437Capitals.find(character) != std::u32string_view::npos) return kShiftLeft;
  // Ctrl+A arrives as 1 and gets the Ctrl flag; the five exceptions have keys of their own, so
  // they count as typed without Ctrl.
  if (character < 32 && character != U'\b' && character != U'\t' && character != U'\n' &&
      character != U'\r' && character != U'\x1b')
    return kShiftCtrl;
  return 0;
}

std::optional<uint8_t> UnicodeToCp437(char32_t character) {
  // Starts at 128 because callers deal with ASCII themselves; if two codes showed the same
  // character, the lower would win.
  for (int code = 128; code < 256; ++code) {
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == character) return static_cast<uint8_t>(code);
  }
  return std::nullopt;
}

std::optional<DecodedKey> DecodeCharacter(char32_t character, bool alt) {
  const uint8_t shift = ShiftFlagsForCharacter(character);
  if (alt) {
    int scan = AltLetterScan(character);
    if (scan == 0) scan = AltPunctuationScanCode(character);
    // These three take their Alt codes from the named-key table, whatever the lookups above found.
    if (character == U'\b' || character == U'\x7f')
      return DecodeTerminalKey(TerminalKey::kBackspace, kShiftAlt);
    if (character == U'\r' || character == U'\n')
      return DecodeTerminalKey(TerminalKey::kEnter, kShiftAlt);
    if (character == U'\t') return DecodeTerminalKey(TerminalKey::kTab, kShiftAlt);
    if (scan == 0) return std::nullopt;
    return DecodedKey{Extended(scan), static_cast<uint8_t>(shift | kShiftAlt)};
  }
  switch (character) {
    // Left to the ASCII case below, 0 would come out as a bare NUL character instead of an
    // extended key.
    case 0:
      return DecodedKey{Extended(kScanCtrlAt), kShiftCtrl};  // Ctrl-@, Ctrl-Space
    case U'\b':
    case U'\x7f':
      return DecodedKey{std::string(1, kBackspaceKey), 0};  // terminals send either for Backspace
    case U'\n':
    case U'\r':
      return DecodedKey{std::string(1, kEnterKey), 0};
    default:
      break;
  }
  if (character < 128) return DecodedKey{std::string(1, static_cast<char>(character)), shift};
  const std::optional<uint8_t> cp437 = UnicodeToCp437(character);
  if (!cp437) return std::nullopt;
  return DecodedKey{std::string(1, static_cast<char>(*cp437)), shift};
}

std::optional<DecodedKey> DecodeCharacterOrEighthBitAlt(char32_t character) {
  std::optional<DecodedKey> key = DecodeCharacter(character, false);
  const char32_t low = character & 0x7F;
  const bool letter = (low >= U'a' && low <= U'z') || (low >= U'A' && low <= U'Z');
  // The range test matters because masking alone also turns a plain "l" into a letter. U+00EC
  // passes and gives 0x6C, "l"; U+00C0 gives "@" and stays an ordinary character.
  if (character < 0xC0 || character > 0xFF || !letter) return key;
  // U+00D7 has no code page 437 character but masks to "W", so it is returned with an empty code
  // and only the Alt letter set.
  if (!key) key = DecodedKey{};
  key->eighth_bit_alt_letter = low;
  return key;
}

std::optional<DecodedKey> AsEighthBitAlt(const DecodedKey& key) {
  if (key.eighth_bit_alt_letter == 0) return std::nullopt;
  // The case of the letter survives: U+00CC gives "L", hence Alt with the Shift flag.
  return DecodeCharacter(key.eighth_bit_alt_letter, true);
}

}  // namespace wavelorn::platform
