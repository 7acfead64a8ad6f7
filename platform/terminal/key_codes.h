#pragma once
// What a PC keyboard would have delivered for a key the terminal reports. The key
// sequence decoder (key_sequences.h) finds the keys and modifiers in what the terminal
// sends; this turns those into the program's key codes and the BIOS shift flags.
//
// The codes are those of the table in platform/pc_keys.h.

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
  std::string code;         // as Keyboard::ReadKey returns it; empty: no key but as Alt
  uint8_t shift_flags = 0;  // the BIOS shift-flags byte that goes with it
  // The letter whose Alt combination this character also is, for terminals that send
  // Alt+L as "l" with the eighth bit set ("\u00EC", xterm without its Esc mode, and tmux
  // or screen inside it); 0 for other keys. Which it stands for is the reader's call.
  char32_t eighth_bit_alt_letter = 0;
  bool operator==(const DecodedKey&) const = default;
};

// A named key with modifiers (kShiftLeft, kShiftCtrl, kShiftAlt of keyboard.h). Empty
// for a combination the PC keyboard has no code for.
std::optional<DecodedKey> DecodeTerminalKey(TerminalKey key, uint8_t modifiers);

// A character the terminal sent, alone or after Esc (`alt`: terminals send Alt-x as Esc
// then x). Empty when the character has no key code: a Unicode character outside code
// page 437, or an Alt combination the PC has no code for.
std::optional<DecodedKey> DecodeCharacter(char32_t character, bool alt);

// A character the terminal sent with no Esc before it, as DecodeCharacter reads it, and
// also, for the letters with the eighth bit set (U+00C1-U+00DA, U+00E1-U+00FA), as the
// Alt key it is when the terminal sets that bit for Alt. Empty when it is neither.
std::optional<DecodedKey> DecodeCharacterOrEighthBitAlt(char32_t character);

// The Alt key a decoded key stands for where letters are keys, not text: its eighth-bit
// Alt form, or empty when it has none.
std::optional<DecodedKey> AsEighthBitAlt(const DecodedKey& key);

// The shift flags a US keyboard needs for this character: Shift for capitals and for the
// symbols on the shifted half of a key ("I" is Shift+I, ")" Shift+0, ">" Shift+.),
// Ctrl for control characters.
uint8_t ShiftFlagsForCharacter(char32_t character);

// The code page 437 character that shows as this Unicode character, if any (128-255).
std::optional<uint8_t> UnicodeToCp437(char32_t character);

}  // namespace wavelorn::platform
