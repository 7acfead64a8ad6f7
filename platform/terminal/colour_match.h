#pragma once
// How the 16 text colours become terminal colours. Nothing here talks to a terminal:
// the front-end finds out what the terminal can do and passes that in as a ColourKind.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// The colour a terminal shows for colour number `index` as xterm does by default: its
// own 16 ANSI colours, then the cube and the grey ramp.
Rgb8 TerminalReference(int index);

struct TerminalColour {
  int colour = 0;     // a colour number for the terminal of that kind; 0xRRGGBB for kDirect
  bool bold = false;  // 8-colour terminals show the bright half of the foregrounds as bold
  bool operator==(const TerminalColour&) const = default;
};

// The 16 text colours of one palette, matched to a terminal of one kind. Colours that
// differ in the palette get different terminal colours wherever a free one lies close
// enough, a coloured entry never turns into a grey, and no foreground comes out the
// same as or close to its background unless the palette has them that close too.
class TerminalPalette {
 public:
  TerminalPalette(ColourKind kind, const std::array<Rgb6, 16>& palette);
  ColourKind kind() const { return kind_; }
  TerminalColour Background(int background) const;
  TerminalColour Foreground(int foreground, int background) const;
  // The SGR parameters (no CSI, no "m") that set these colours on a terminal of this kind.
  std::string SgrParameters(int foreground, int background) const;
  // The SGR sequence that sets only a foreground, as seen on the terminal's own background.
  std::string SgrForeground(int foreground) const;

 private:
  ColourKind kind_;
  std::array<Rgb8, 16> rgb_{};
  std::array<int, 16> foreground_{};  // terminal colour numbers, before contrast checks
  std::array<int, 16> background_{};
  std::array<int, 16 * 8> pair_foreground_{};  // per pair, after the contrast check
};

// The palette as the screen's DAC holds it now.
std::array<Rgb6, 16> ScreenPalette(const TextScreen& screen);

// What the terminal description offers. `colours` is the terminfo colour count,
// `rgb` whether it declares direct colour.
ColourKind ClassifyColours(bool has_colours, int colours, bool rgb);

// Whether $COLORTERM says the terminal takes 24-bit colour sequences.
bool ClaimsTrueColour(std::string_view colorterm);
// A colour mode as the user names it: "24bit", "256", "16", "8" (also "truecolor",
// "mono"). Empty for anything else.
std::optional<ColourKind> ParseColourKind(std::string_view name);

}  // namespace wavelorn::platform
