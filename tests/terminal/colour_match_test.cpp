#include "platform/terminal/colour_match.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

TEST(ColourMatch, SixBitIntensitiesScaleOntoTheFullEightBitRange) {
  EXPECT_EQ(ToRgb8(Rgb6{0, 0, 0}), (Rgb8{0, 0, 0}));
  EXPECT_EQ(ToRgb8(Rgb6{42, 21, 63}), (Rgb8{170, 85, 255}));
  // Scaling is by 255/63, rounded: 20 gives 80.95 and so 81, where a plain shift by two bits would
  // give 80 and leave 63 at 252.
  EXPECT_EQ(ToRgb8(Rgb6{10, 20, 1}), (Rgb8{40, 81, 4}));
}

TEST(ColourMatch, IndexedColoursComeFromTheCubeOrTheGreyRamp) {
  struct Case {
    Rgb8 colour;
    int index;
  };
  const Case cases[] = {
      {{0, 0, 0}, 16},        {{255, 255, 255}, 231},  // the cube's corners, not 0 and 15
      {{170, 170, 170}, 248}, {{85, 85, 85}, 240},     // VGA greys fit the ramp better
      {{255, 255, 85}, 227},  {{0, 0, 170}, 19},      {{170, 85, 0}, 130}, {{255, 85, 85}, 203},
      {{85, 255, 85}, 83},    {{40, 81, 255}, 27},    {{8, 8, 8}, 232},    {{238, 238, 238}, 255},
  };
  for (const Case& c : cases) {
    // Cube entries are 16 + 36r + 6g + b with levels 0, 95, 135, 175, 215 and 255, and the ramp is
    // 8 + 10i from index 232. So 170 grey takes 248, which is 168, over the cube's 175; yellow
    // (255,255,85) takes 16 + 180 + 30 + 1 = 227.
    EXPECT_EQ(NearestIndexed256(c.colour), c.index)
        << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
  }
  // The user's theme owns 0-15, so nothing may land there.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        // Steps of 15 reach both 0 and 255, giving 18 values a channel and 5832 colours in all.
        // ASSERT stops at the first bad one instead of reporting thousands.
        const int index = NearestIndexed256(Rgb8{uint8_t(r), uint8_t(g), uint8_t(b)});
        ASSERT_GE(index, 16);
        ASSERT_LE(index, 255);
      }
}

// The tracker's own palette: colours 1, 2 and 4 redefined at start-up.
std::array<Rgb6, 16> TrackerPalette() {
  // Starts from the palette of a fresh screen, so the colours not set below keep their defaults.
  // The values are six-bit, 0 to 63.
  std::array<Rgb6, 16> palette = ScreenPalette(TextScreen{});
  palette[1] = Rgb6{35, 20, 20};
  palette[2] = Rgb6{10, 10, 20};
  palette[4] = Rgb6{20, 10, 10};
  return palette;
}

// The channels widen to int before the subtraction, so a negative difference does not wrap. No
// square root is taken, so limits must be squared too.
int DistanceSquared(Rgb8 a, Rgb8 b) {
  const int dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

// What the terminal shows for a foreground or background of a palette of that kind.
Rgb8 Shown(const TerminalPalette& palette, TerminalColour colour) {
  // Direct colour packs red, green and blue into one number, red highest; the casts keep the low
  // byte of each shift.
  if (palette.kind() == ColourKind::kDirect)
    return Rgb8{uint8_t(colour.colour >> 16), uint8_t(colour.colour >> 8), uint8_t(colour.colour)};
  // Bold counts as the bright half: colour 3 in bold is looked up as 11.
  return TerminalReference(colour.colour + (colour.bold ? 8 : 0));
}

TEST(ColourMatch, TheDefaultPaletteMapsOntoTheAnsiColoursOfTheSameHue) {
  // VGA order is black, blue, green, cyan, red, magenta, brown, grey; ANSI's is black,
  // red, green, yellow, blue, magenta, cyan, white. Brown has no ANSI colour of its own
  // and takes yellow, since red is taken.
  const int ansi_of_vga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const auto vga = ScreenPalette(TextScreen{});
  const TerminalPalette sixteen(ColourKind::kAnsi16, vga);
  const TerminalPalette eight(ColourKind::kAnsi8, vga);
  for (int colour = 0; colour < 16; ++colour) {
    const int background = colour == 0 ? 7 : 0;
    EXPECT_EQ(sixteen.Foreground(colour, background).colour, ansi_of_vga[colour]) << colour;
    // Eight colours: the bright half is the dim colour in bold.
    EXPECT_EQ(eight.Foreground(colour, background),
              (TerminalColour{ansi_of_vga[colour] & 7, colour >= 8}))
        << colour;
    // As a background, brown keeps to its lightness: yellow would put the light text
    // meant for it on a light ground, so it shares red.
    if (colour < 8) {
      EXPECT_EQ(eight.Background(colour).colour, colour == 6 ? 1 : ansi_of_vga[colour]) << colour;
    }
  }
}

TEST(ColourMatch, TheTrackerPaletteKeepsItsDistinctionsAndEveryPairStaysReadable) {
  const auto tracker = TrackerPalette();
  // Regression: colours 2 and 4 both became grey 237 in 256 colours.
  const TerminalPalette indexed(ColourKind::kIndexed256, tracker);
  EXPECT_NE(indexed.Background(2), indexed.Background(4));
  for (int colour : {1, 2, 4}) {
    // Equal red, green and blue means the colour fell onto a grey and lost its hue.
    const Rgb8 shown = TerminalReference(indexed.Background(colour).colour);
    EXPECT_FALSE(shown.red == shown.green && shown.green == shown.blue)
        << "colour " << colour << " turned grey";
  }
  // A blinking character's dark phase is drawn in its background colour: it must vanish.
  for (int colour = 0; colour < 8; ++colour)
    EXPECT_EQ(indexed.Foreground(colour, colour), indexed.Background(colour)) << colour;
  // Regression: the title bar, 14 on 1, came out yellow on yellow in 8 colours.
  const TerminalPalette eight(ColourKind::kAnsi8, tracker);
  EXPECT_NE(eight.Foreground(14, 1).colour, eight.Background(1).colour);

  for (const auto& palette : {tracker, ScreenPalette(TextScreen{})}) {
    for (ColourKind kind :
         {ColourKind::kAnsi8, ColourKind::kAnsi16, ColourKind::kIndexed256, ColourKind::kDirect}) {
      const TerminalPalette mapped(kind, palette);
      for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
          // Distance in the palette itself, before mapping. Equal colours have 0, so the check
          // below lets them merge, as blinking needs.
          const int apart = DistanceSquared(ToRgb8(palette[fg]), ToRgb8(palette[bg]));
          const int shown_apart = DistanceSquared(Shown(mapped, mapped.Foreground(fg, bg)),
                                                  Shown(mapped, mapped.Background(bg)));
          // A pair has to stay 48 apart, or as far apart as it was if that is less. Tracker
          // colours 2 and 4 are (40,40,81) and (81,40,40), 3362 apart when squared, so the limit
          // for them is 48 * 48 = 2304.
          EXPECT_GE(shown_apart, std::min(apart, 48 * 48))
              << "kind " << int(kind) << ": " << fg << " on " << bg;
        }
      }
    }
  }
}

TEST(ColourMatch, DirectColourIsExact) {
  auto palette = ScreenPalette(TextScreen{});
  palette[1] = Rgb6{10, 20, 63};
  const TerminalPalette direct(ColourKind::kDirect, palette);
  // 10, 20 and 63 scale to 40, 81 and 255, which are 0x28, 0x51 and 0xFF.
  EXPECT_EQ(direct.Foreground(1, 0).colour, 0x2851FF);
  EXPECT_EQ(direct.Background(0).colour, 0);
  EXPECT_EQ(direct.SgrParameters(14, 1), "48;2;40;81;255;38;2;255;255;85");
}

TEST(ColourMatch, SequencesForEachKindOfTerminal) {
  const auto vga = ScreenPalette(TextScreen{});
  const int yellow = 14;
  const int blue = 1;
  EXPECT_EQ(TerminalPalette(ColourKind::kMonochrome, vga).SgrForeground(yellow), "");
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi8, vga).SgrForeground(yellow), "\x1b[1;33m");
  // The 22 switches bold off; without it a dim colour after a bright one would stay bright.
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi8, vga).SgrForeground(blue), "\x1b[22;34m");
  // Sixteen colours have codes of their own for the bright half, 90 to 97, so bold is not used.
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi16, vga).SgrForeground(yellow), "\x1b[93m");
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi16, vga).SgrForeground(blue), "\x1b[34m");
  EXPECT_EQ(TerminalPalette(ColourKind::kIndexed256, vga).SgrForeground(yellow), "\x1b[38;5;227m");
  EXPECT_EQ(TerminalPalette(ColourKind::kDirect, vga).SgrForeground(yellow),
            "\x1b[38;2;255;255;85m");
  // Background first, so the foreground's parameters end the sequence.
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi16, vga).SgrParameters(15, 4), "41;97");
  EXPECT_EQ(TerminalPalette(ColourKind::kAnsi8, vga).SgrParameters(15, 4), "1;41;37");
  EXPECT_EQ(TerminalPalette(ColourKind::kIndexed256, vga).SgrParameters(1, 0), "48;5;16;38;5;19");
  // Without colours, dark on light becomes reverse video, parameter 7, and light on dark needs
  // nothing.
  EXPECT_EQ(TerminalPalette(ColourKind::kMonochrome, vga).SgrParameters(0, 7), "7");
  EXPECT_EQ(TerminalPalette(ColourKind::kMonochrome, vga).SgrParameters(7, 0), "");
}

TEST(ColourMatch, TerminalDescriptionsClassifyByWhatTheyOffer) {
  struct Case {
    bool has_colours;
    int colours;
    bool rgb;
    ColourKind kind;
  };
  // The edges matter here: a count of 256 means nothing without colour support, 88 colours fall
  // back to 16, and direct colour follows from either the rgb flag or a count of 1 << 24.
  const Case cases[] = {
      {false, 256, false, ColourKind::kMonochrome}, {true, 2, false, ColourKind::kMonochrome},
      {true, 8, false, ColourKind::kAnsi8},         {true, 16, false, ColourKind::kAnsi16},
      {true, 88, false, ColourKind::kAnsi16},       {true, 256, false, ColourKind::kIndexed256},
      {true, 256, true, ColourKind::kDirect},       {true, 1 << 24, false, ColourKind::kDirect},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyColours(c.has_colours, c.colours, c.rgb), c.kind) << c.colours;
  }
}

TEST(ColourMatch, TrueColourClaimsAndColourModesByName) {
  EXPECT_TRUE(ClaimsTrueColour("truecolor"));
  EXPECT_TRUE(ClaimsTrueColour("24bit"));
  EXPECT_FALSE(ClaimsTrueColour(""));
  EXPECT_FALSE(ClaimsTrueColour("256color"));
  EXPECT_EQ(ParseColourKind("24bit"), ColourKind::kDirect);
  EXPECT_EQ(ParseColourKind("256"), ColourKind::kIndexed256);
  EXPECT_EQ(ParseColourKind("16"), ColourKind::kAnsi16);
  EXPECT_EQ(ParseColourKind("8"), ColourKind::kAnsi8);
  // An unknown name gives no value rather than a default, so the caller can tell it from a real
  // choice.
  EXPECT_EQ(ParseColourKind("lots"), std::nullopt);
}

}  // namespace
}  // namespace wavelorn::platform
