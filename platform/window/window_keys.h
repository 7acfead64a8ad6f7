#pragma once
// Keys of the window as a PC keyboard delivers them. The window reads physical keys (SDL
// scan codes), not the characters of the desktop's layout: every key types what it types
// on a US PC keyboard, so the piano rows of the note keys sit where they sit on the PC on
// any layout (AZERTY, QWERTZ, Dvorak), and Shift and Caps Lock act as the BIOS applies
// them. Extended keys follow the table of platform/terminal/key_codes.h.
//
// The numeric keypad works as the PC's: with Num Lock on (or Shift held with Num Lock
// off) it types digits and "."; otherwise it gives Home, Up, PgUp ... Ins, Del. That is
// why Shift with the keypad's Ins and Del reaches the program as "0" and ".".

#include <cstdint>
#include <optional>

#include "platform/terminal/key_codes.h"

namespace wavelorn::platform {

// The BIOS shift-flags byte (0040:0017) for SDL's modifier state.
uint8_t BiosShiftFlags(uint16_t sdl_modifiers);

// The key for a press of the key with this SDL scan code under these SDL modifiers;
// empty for keys the PC gives no code for (modifiers alone, Windows keys, ...).
std::optional<DecodedKey> TranslateKey(int sdl_scancode, uint16_t sdl_modifiers);

// Alt+Enter switches the window between full screen and a window, as in the DOS
// emulators; it never reaches the program.
bool IsFullScreenKey(int sdl_scancode, uint16_t sdl_modifiers);

}  // namespace wavelorn::platform
