#pragma once
// How the 16 text colours become terminal colours. Nothing here talks to a terminal:
// the front-end finds out what the terminal can do and passes that in as a ColourKind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

namespace wavelorn::platform {

// What a terminal can show, from the least to the most.
enum class ColourKind {
  kMonochrome,  // no colours: reverse video stands in for dark-on-light cells
  kAnsi8,       // the 8 ANSI colours; bright foregrounds as bold
  kAnsi16,      // the 16 ANSI colours
  kIndexed256,  // xterm's 256: only 16-255 are used, since 0-15 follow the user's theme
  kDirect,      // 24-bit colour: the palette shows exactly
};

struct Rgb8 {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb8&) const = default;
};

// 0-63 scaled onto 0-255, rounded, so that 63 is full intensity and 42 comes out at 170.
Rgb8 ToRgb8(Rgb6 colour);

// Nearest of xterm colours 16-255 (the 6x6x6 cube and the grey ramp).
int NearestIndexed256(Rgb8 colour);
// Nearest ANSI colour index (0-7 or 0-15 as `count` says), against the VGA's own default
// colours in ANSI order, so an unchanged palette keeps every hue and brightness.
int NearestAnsi(Rgb8 colour, int count);
// The colour number ncurses takes in direct-colour mode: packed 0xRRGGBB.
int DirectColourValue(Rgb8 colour);

struct TerminalColour {
  int colour = 0;     // a colour number for the terminal of that kind
  bool bold = false;  // 8-colour terminals show the bright half of the foregrounds as bold
  bool operator==(const TerminalColour&) const = default;
};
TerminalColour ForegroundColour(ColourKind kind, Rgb6 colour);
TerminalColour BackgroundColour(ColourKind kind, Rgb6 colour);

// The SGR sequence that sets this foreground on a terminal of that kind; empty for
// monochrome terminals.
std::string SgrForeground(ColourKind kind, Rgb6 colour);

// What the terminal description offers. `colours` is the terminfo colour count,
// `rgb` whether it declares direct colour.
ColourKind ClassifyColours(bool has_colours, int colours, bool rgb);

// Whether $COLORTERM says the terminal takes 24-bit colour sequences.
bool ClaimsTrueColour(std::string_view colorterm);
// Terminal descriptions to try, in order, for a terminal that claims 24-bit colour but
// whose $TERM has none: the same terminal's direct-colour variant ("xterm-256color"
// gives "xterm-direct").
std::vector<std::string> DirectColourVariants(std::string_view term);

}  // namespace wavelorn::platform
