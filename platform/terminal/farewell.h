#pragma once
// What stays on the user's terminal after the program has ended. The program prints its
// last words (the thanks on quitting, the refusal of a too-small screen) on the 25-row
// screen just before it ends; once the terminal is back in its normal state, those lines
// are printed there again, so they remain to be read in the shell.

#include <string>

#include "platform/text_screen.h"

namespace wavelorn::platform {

// Rows 1 up to the cursor of page 0, each with its trailing blanks removed and a line
// feed after each. No colours: the lines stay on the terminal among the user's own, in
// its default colours, which may be dark on light (a green or grey meant for black
// would be unreadable on xterm's white).
// The cursor's own row counts only when something stands before the cursor on it.
// Empty unless the screen is in the 25-row mode: a program that ends in its 50-row
// screen has not printed anything meant to outlive it.
// `utf8` says whether the terminal takes UTF-8; elsewhere the ASCII stand-ins show.
std::string FarewellText(const TextScreen& screen, bool utf8);

}  // namespace wavelorn::platform
