#pragma once
// What a PC keyboard would have delivered for a key the terminal reports. The key
// sequence decoder (key_sequences.h) finds the keys and modifiers in what the terminal
// sends; this turns those into the program's key codes and the BIOS shift flags.
//
// Extended keys are code 0 followed by the scan code:
//
// | key        | plain | Shift | Ctrl | Alt |
// |------------|-------|-------|------|-----|
// | F1-F10     | 59-68 | 84-93 | 94-103 | 104-113 |
// | F11, F12   | 133, 134 | 135, 136 | 137, 138 | 139, 140 |
// | Home       | 71 | 71 | 119 | 151 |
// | Up         | 72 | 72 | 141 | 152 |
// | PgUp       | 73 | 73 | 132 | 153 |
// | Left       | 75 | 75 | 115 | 155 |
// | keypad 5   | 76 | 76 | 143 | -   |
// | Right      | 77 | 77 | 116 | 157 |
// | End        | 79 | 79 | 117 | 159 |
// | Down       | 80 | 80 | 145 | 160 |
// | PgDn       | 81 | 81 | 118 | 161 |
// | Ins        | 82 | 82 | 146 | 162 |
// | Del        | 83 | 83 | 147 | 163 |
// | Tab        | char 9 | 15 | 148 | 165 |
// | Enter      | char 13 | char 13 | char 10 | 28 |
// | Backspace  | char 8 | char 8 | char 127 | 14 |
//
// Alt with a letter gives the letter key's scan code (Q 16 ... P 25, A 30 ... L 38,
// Z 44 ... M 50); Alt with 1-9, 0, "-", "=" gives 120-131; Alt with "[", "]", ";",
// "'", "`", "\", ",", ".", "/" gives the enhanced keyboard's 26, 27, 39, 40, 41, 43,
// 51, 52, 53.

#include <cstdint>
#include <optional>
#include <string>

namespace wavelorn::platform {

enum class TerminalKey : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kCentre,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kTab,
  kEnter,
  kBackspace,
};

struct DecodedKey {
  std::string code;         // as Keyboard::ReadKey returns it
  uint8_t shift_flags = 0;  // the BIOS shift-flags byte that goes with it
  bool operator==(const DecodedKey&) const = default;
};

// A named key with modifiers (kShiftLeft, kShiftCtrl, kShiftAlt of keyboard.h). Empty
// for a combination the PC keyboard has no code for.
std::optional<DecodedKey> DecodeTerminalKey(TerminalKey key, uint8_t modifiers);

// A character the terminal sent, alone or after Esc (`alt`: terminals send Alt-x as Esc
// then x). Empty when the character has no key code: a Unicode character outside code
// page 437, or an Alt combination the PC has no code for.
std::optional<DecodedKey> DecodeCharacter(char32_t character, bool alt);

// The shift flags a US keyboard needs for this character: Shift for capitals and for the
// symbols on the shifted half of a key ("I" is Shift+I, ")" Shift+0, ">" Shift+.),
// Ctrl for control characters.
uint8_t ShiftFlagsForCharacter(char32_t character);

// The code page 437 character that shows as this Unicode character, if any (128-255).
std::optional<uint8_t> UnicodeToCp437(char32_t character);

}  // namespace wavelorn::platform
