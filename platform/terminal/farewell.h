#pragma once
// What stays on the user's terminal after the program has ended. The program prints its
// last words (the thanks on quitting, the refusal of a too-small screen) on the 25-row
// screen just before it ends; once the terminal is back in its normal state, those lines
// are printed there again, so they remain to be read in the shell.

#include <string>

#include "platform/terminal/colour_match.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

// Rows 1 up to the cursor of page 0, each with its trailing blanks removed, a line feed
// after each and the foreground colours as SGR sequences for a terminal of `kind`.
// The cursor's own row counts only when something stands before the cursor on it.
// Empty unless the screen is in the 25-row mode: a program that ends in its 50-row
// screen has not printed anything meant to outlive it.
// `utf8` says whether the terminal takes UTF-8; elsewhere the ASCII stand-ins show.
std::string FarewellText(const TextScreen& screen, ColourKind kind, bool utf8);

}  // namespace wavelorn::platform
