/*
 * Checks, table by table, how one key press from a terminal becomes the PC keyboard's code string
 * plus its shift flags. Named keys go through DecodeTerminalKey with their modifiers given, while
 * characters go through DecodeCharacter, which has to infer Shift and Ctrl from the character
 * itself. The last test covers characters with two readings, where DecodeCharacterOrEighthBitAlt
 * gives the plain key and AsEighthBitAlt then turns that result into the Alt key. The cases share
 * no state, so their order is free.
 */
#include "platform/terminal/key_codes.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/keyboard.h"

namespace wavelorn::platform {
namespace {

using keys::Extended;
constexpr uint8_t kShift = kShiftLeft;
constexpr uint8_t kCtrl = kShiftCtrl;
constexpr uint8_t kAlt = kShiftAlt;

TEST(KeyCodes, NamedKeysGiveThePcScanCodes) {
  struct Case {
    TerminalKey key;
    uint8_t modifiers;
    std::string code;
  };
  // Within F1 to F10 the codes run on from a base for each modifier: Shift starts at 84, so
  // Shift+F10 is 84 + 9 = 93. F11 and F12 lie outside those runs and need their own entries. Shift
  // leaves the code of Up unchanged, and Ctrl decides the code when Shift is held with it, as
  // Ctrl+Shift+Left shows.
  const Case cases[] = {
      {TerminalKey::kF1, 0, keys::kF1},
      {TerminalKey::kF10, 0, Extended(68)},
      {TerminalKey::kF11, 0, Extended(133)},
      {TerminalKey::kF12, 0, keys::kF12},
      {TerminalKey::kF1, kShift, Extended(84)},
      {TerminalKey::kF10, kShift, Extended(93)},
      {TerminalKey::kF2, kCtrl, Extended(95)},
      {TerminalKey::kF3, kAlt, Extended(106)},
      {TerminalKey::kF12, kShift, Extended(136)},
      {TerminalKey::kHome, 0, keys::kHome},
      {TerminalKey::kUp, 0, keys::kUp},
      {TerminalKey::kPgUp, 0, keys::kPgUp},
      {TerminalKey::kLeft, 0, keys::kLeft},
      {TerminalKey::kRight, 0, keys::kRight},
      {TerminalKey::kEnd, 0, keys::kEnd},
      {TerminalKey::kDown, 0, keys::kDown},
      {TerminalKey::kPgDn, 0, keys::kPgDn},
      {TerminalKey::kIns, 0, keys::kIns},
      {TerminalKey::kDel, 0, keys::kDel},
      {TerminalKey::kUp, kShift, keys::kUp},
      {TerminalKey::kLeft, kCtrl, Extended(115)},
      {TerminalKey::kRight, kCtrl, Extended(116)},
      {TerminalKey::kLeft, kCtrl | kShift, Extended(115)},
      {TerminalKey::kTab, 0, keys::kTab},
      {TerminalKey::kTab, kShift, Extended(15)},
      {TerminalKey::kEnter, 0, keys::kEnter},
      {TerminalKey::kBackspace, 0, keys::kBackspace},
      {TerminalKey::kBackspace, kAlt, Extended(14)},
  };
  for (const Case& c : cases) {
    const auto decoded = DecodeTerminalKey(c.key, c.modifiers);
    ASSERT_TRUE(decoded) << int(c.key);
    EXPECT_EQ(decoded->code, c.code) << "key " << int(c.key) << " modifiers " << int(c.modifiers);
    // The modifiers come back unchanged even where they don't alter the code, so Shift+Up still
    // differs from Up by its flags.
    EXPECT_EQ(decoded->shift_flags, c.modifiers) << int(c.key);
  }
  EXPECT_FALSE(DecodeTerminalKey(TerminalKey::kCentre, kAlt)) << "the PC has no Alt+keypad 5";
}

TEST(KeyCodes, CharactersAndTheShiftFlagsTheyImply) {
  struct Case {
    char32_t character;
    std::string code;
    uint8_t flags;
  };
  // Backspace, Enter, Tab and Esc are control codes too, but must not report Ctrl; the other
  // control codes here do. Both 127 and 8 mean Backspace, and both 13 and 10 mean Enter. Character
  // 0 becomes an extended code. Shift follows upper case beyond ASCII as well.
  const Case cases[] = {
      {U'a', "a", 0},
      {U'I', "I", kShift},
      {U'P', "P", kShift},
      {U')', ")", kShift},
      {U'>', ">", kShift},
      {U'.', ".", 0},
      {U'0', "0", 0},
      {U' ', " ", 0},
      {127, "\b", 0},
      {8, "\b", 0},
      {13, "\r", 0},
      {10, "\r", 0},
      {9, "\t", 0},
      {27, "\x1b", 0},
      {3, "\x03", kCtrl},
      {12, "\x0c", kCtrl},
      {14, "\x0e", kCtrl},
      {17, "\x11", kCtrl},
      {18, "\x12", kCtrl},
      {19, "\x13", kCtrl},
      {0, Extended(3), kCtrl},
      {U'\u00E9', "\x82", 0},
      {U'\u00C9', "\x90", kShift},
      {U'\u2591', "\xB0", 0},
      {U'\u00A0', "\xFF", 0},
  };
  for (const Case& c : cases) {
    const auto decoded = DecodeCharacter(c.character, false);
    ASSERT_TRUE(decoded) << uint32_t(c.character);
    EXPECT_EQ(decoded->code, c.code) << uint32_t(c.character);
    EXPECT_EQ(decoded->shift_flags, c.flags) << uint32_t(c.character);
  }
  EXPECT_FALSE(DecodeCharacter(U'\u20AC', false)) << "the euro sign is not in code page 437";
  EXPECT_FALSE(DecodeCharacter(U'\u263A', false)) << "glyphs of control codes are not typed";
}

TEST(KeyCodes, EveryShiftedSymbolOfAUsLayoutMeansShift) {
  for (char32_t c : std::u32string_view(U"~!@#$%^&*()_+{}|:\"<>?"))
    EXPECT_EQ(ShiftFlagsForCharacter(c), kShift) << char(c);
  for (char32_t c : std::u32string_view(U"`1234567890-=[]\\;',./abcxyz"))
    EXPECT_EQ(ShiftFlagsForCharacter(c), 0) << char(c);
}

TEST(KeyCodes, AltLettersGiveTheScanCodesOfTheirKeys) {
  // The three letter rows of the keyboard, each numbered on from its first key.
  const struct {
    std::u32string_view letters;
    int first_scan_code;
  } rows[] = {{U"qwertyuiop", 16}, {U"asdfghjkl", 30}, {U"zxcvbnm", 44}};
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.letters.size(); ++i) {
      // For example, L is at index 8 of the second row, so its scan code is 30 + 8 = 38.
      const int scan = row.first_scan_code + static_cast<int>(i);
      const auto lower = DecodeCharacter(row.letters[i], true);
      ASSERT_TRUE(lower);
      EXPECT_EQ(*lower, (DecodedKey{Extended(uint8_t(scan)), kAlt})) << char(row.letters[i]);
      // The capital keeps the same scan code; only the Shift flag is added.
      const auto upper = DecodeCharacter(row.letters[i] - U'a' + U'A', true);
      ASSERT_TRUE(upper);
      EXPECT_EQ(*upper, (DecodedKey{Extended(uint8_t(scan)), kAlt | kShift}));
    }
  }
  // With Alt, the digit row has codes of its own instead of its scan codes, and 0 comes after 9,
  // as on the keyboard.
  EXPECT_EQ(DecodeCharacter(U'1', true)->code, Extended(120));
  EXPECT_EQ(DecodeCharacter(U'0', true)->code, Extended(129));
  EXPECT_EQ(DecodeCharacter(U'=', true)->code, Extended(131));
  // The enhanced keyboard's codes for the punctuation keys, and none for the rest.
  EXPECT_EQ(DecodeCharacter(U'[', true)->code, Extended(26));
  EXPECT_EQ(DecodeCharacter(U'/', true)->code, Extended(53));
  EXPECT_EQ(DecodeCharacter(U'\r', true)->code, Extended(28));
  EXPECT_FALSE(DecodeCharacter(27, true));
  EXPECT_FALSE(DecodeCharacter(U'\u00E9', true));
}

TEST(KeyCodes, LettersWithTheEighthBitSetAreAlsoTheirAltKeys) {
  // xterm's default Alt sets the eighth bit: Alt+L is U+00EC.
  struct Case {
    char32_t sent;
    // An empty code still comes with a decoded key, because the Alt reading has to survive.
    std::string plain;  // the character's own code, empty when code page 437 lacks it
    std::string alt;
    uint8_t alt_flags;
  };
  // Clearing the eighth bit gives the letter: 0xEC - 0x80 = 0x6C, which is l, while 0xCC gives
  // 0x4C, a capital L, and so adds Shift.
  const Case cases[] = {
      {U'\u00EC', "\x8D", Extended(38), kAlt},          // Alt+L
      {U'\u00F3', "\xA2", Extended(31), kAlt},          // Alt+S
      {U'\u00E5', "\x86", Extended(18), kAlt},          // Alt+E
      {U'\u00E8', "\x8A", Extended(35), kAlt},          // Alt+H
      {U'\u00E3', "", Extended(46), kAlt},               // Alt+C
      {U'\u00CC', "", Extended(38), kAlt | kShift},      // Alt+Shift+L
      {U'\u00D3', "", Extended(31), kAlt | kShift},      // Alt+Shift+S
  };
  for (const Case& c : cases) {
    const auto key = DecodeCharacterOrEighthBitAlt(c.sent);
    ASSERT_TRUE(key) << int(c.sent);
    EXPECT_EQ(key->code, c.plain) << int(c.sent);
    const auto alt = AsEighthBitAlt(*key);
    ASSERT_TRUE(alt) << int(c.sent);
    EXPECT_EQ(*alt, (DecodedKey{c.alt, c.alt_flags})) << int(c.sent);
  }
  // Not letters with the eighth bit: no Alt form.
  for (char32_t c : {U'l', U'\u00FF', U'\u00FC', U'\u00DF', U'\u00A2', U'\u0100'}) {
    const auto key = DecodeCharacterOrEighthBitAlt(c);
    // Either outcome passes: no key at all, or a key without an Alt form. U+00FC, for instance,
    // would reduce to 0x7C, the vertical bar, and U+00FF to 0x7F, neither of them a letter.
    EXPECT_FALSE(key && AsEighthBitAlt(*key)) << int(c);
  }
}

}  // namespace
}  // namespace wavelorn::platform
