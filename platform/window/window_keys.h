#pragma once
// Keys of the window as a PC keyboard delivers them, in the two modes the program asks
// for (KeyMode):
//
// - Notes: physical keys (SDL scan codes), each typing what it types on a US PC
//   keyboard, so the piano rows of the note keys sit where they sit on the PC on any
//   layout (AZERTY, QWERTZ, Dvorak), and Shift and Caps Lock act as the BIOS applies
//   them.
// - Text: the keys that type characters give the characters the desktop's layout types
//   (with its Shift, Caps Lock, AltGr and dead keys), in code page 437; a character the
//   code page lacks types nothing. Function keys, arrows, the keypad, Enter, Esc, Tab
//   and Backspace stay physical as in note mode, so the program's command keys are where
//   they always are.
// - In both modes Ctrl and Alt with a key that is a Latin letter on the layout give that
//   letter's shortcut, as a terminal does: Ctrl-Q is the key labelled Q on AZERTY too.
//
// Extended keys follow the table of platform/pc_keys.h.
//
// The numeric keypad works as the PC's: with Num Lock on (or Shift held with Num Lock
// off) it types digits and "."; otherwise it gives Home, Up, PgUp ... Ins, Del. That is
// why Shift with the keypad's Ins and Del reaches the program as "0" and ".".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal/key_codes.h"

namespace wavelorn::platform {

// The BIOS shift-flags byte (0040:0017) for SDL's modifier state.
uint8_t BiosShiftFlags(uint16_t sdl_modifiers);

// The key for a press of the key with this SDL scan code under these SDL modifiers;
// empty for keys the PC gives no code for (modifiers alone, Windows keys, ...).
std::optional<DecodedKey> TranslateKey(int sdl_scancode, uint16_t sdl_modifiers);

// A key press as the window saw it, kept until the program reads it: which mode it is
// read in is known only then.
struct KeyPress {
  int scancode = 0;         // SDL scan code; 0 for text that came with no key (an input method)
  uint16_t modifiers = 0;   // SDL modifier state
  int32_t layout_key = 0;   // SDL keycode: what the desktop's layout has on the key, unshifted
  std::string text;         // UTF-8: what the layout typed with the press
  bool text_input = false;  // text input was on for it, so `text` is all the layout typed
};

// The keys a press gives when the program reads it in `mode`: none, one, or (text from an
// input method) several.
std::vector<DecodedKey> TranslateKeyPress(const KeyPress& press, KeyMode mode);

// Alt+Enter switches the window between full screen and a window, as in the DOS
// emulators; it never reaches the program.
bool IsFullScreenKey(int sdl_scancode, uint16_t sdl_modifiers);

}  // namespace wavelorn::platform
