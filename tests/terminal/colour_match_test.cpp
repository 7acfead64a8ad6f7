#include "platform/terminal/colour_match.h"

#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

TEST(ColourMatch, SixBitIntensitiesScaleOntoTheFullEightBitRange) {
  EXPECT_EQ(ToRgb8(Rgb6{0, 0, 0}), (Rgb8{0, 0, 0}));
  EXPECT_EQ(ToRgb8(Rgb6{42, 21, 63}), (Rgb8{170, 85, 255}));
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
    EXPECT_EQ(NearestIndexed256(c.colour), c.index)
        << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue);
  }
  // The user's theme owns 0-15, so nothing may land there.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        const int index = NearestIndexed256(Rgb8{uint8_t(r), uint8_t(g), uint8_t(b)});
        ASSERT_GE(index, 16);
        ASSERT_LE(index, 255);
      }
}

TEST(ColourMatch, TheDefaultPaletteMapsOntoTheAnsiColoursOfTheSameHue) {
  // VGA order is black, blue, green, cyan, red, magenta, brown, grey; ANSI's is black,
  // red, green, yellow, blue, magenta, cyan, white.
  const int ansi_of_vga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  const TextScreen screen;
  for (int vga = 0; vga < 16; ++vga) {
    const Rgb6 colour = screen.TextColour(vga);
    EXPECT_EQ(NearestAnsi(ToRgb8(colour), 16), ansi_of_vga[vga]) << "VGA colour " << vga;
    EXPECT_EQ(ForegroundColour(ColourKind::kAnsi16, colour).colour, ansi_of_vga[vga]);
    // Eight colours: the bright half is the dim colour in bold.
    EXPECT_EQ(ForegroundColour(ColourKind::kAnsi8, colour),
              (TerminalColour{ansi_of_vga[vga] & 7, vga >= 8}))
        << "VGA colour " << vga;
    if (vga < 8) {
      EXPECT_EQ(BackgroundColour(ColourKind::kAnsi8, colour),
                (TerminalColour{ansi_of_vga[vga], false}));
    }
  }
}

TEST(ColourMatch, DirectColourIsExactButStaysClearOfTheThemedAnsiNumbers) {
  EXPECT_EQ(DirectColourValue(Rgb8{40, 81, 255}), 0x2851FF);
  EXPECT_EQ(DirectColourValue(Rgb8{0, 0, 8}), 8);
  // Values below 8 would be sent as ANSI colours 0-7.
  EXPECT_EQ(DirectColourValue(Rgb8{0, 0, 0}), 0x000100);
  EXPECT_EQ(DirectColourValue(Rgb8{0, 0, 7}), 0x000107);
  EXPECT_EQ(ForegroundColour(ColourKind::kDirect, Rgb6{63, 63, 21}).colour, 0xFFFF55);
}

TEST(ColourMatch, ForegroundSequencesForEachKindOfTerminal) {
  const Rgb6 yellow{63, 63, 21};
  const Rgb6 blue{0, 0, 42};
  EXPECT_EQ(SgrForeground(ColourKind::kMonochrome, yellow), "");
  EXPECT_EQ(SgrForeground(ColourKind::kAnsi8, yellow), "\x1b[1;33m");
  EXPECT_EQ(SgrForeground(ColourKind::kAnsi8, blue), "\x1b[22;34m");
  EXPECT_EQ(SgrForeground(ColourKind::kAnsi16, yellow), "\x1b[93m");
  EXPECT_EQ(SgrForeground(ColourKind::kAnsi16, blue), "\x1b[34m");
  EXPECT_EQ(SgrForeground(ColourKind::kIndexed256, yellow), "\x1b[38;5;227m");
  EXPECT_EQ(SgrForeground(ColourKind::kDirect, yellow), "\x1b[38;2;255;255;85m");
}

TEST(ColourMatch, TerminalDescriptionsClassifyByWhatTheyOffer) {
  struct Case {
    bool has_colours;
    int colours;
    bool rgb;
    ColourKind kind;
  };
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

TEST(ColourMatch, TrueColourClaimsLeadToTheSameTerminalsDirectVariant) {
  EXPECT_TRUE(ClaimsTrueColour("truecolor"));
  EXPECT_TRUE(ClaimsTrueColour("24bit"));
  EXPECT_FALSE(ClaimsTrueColour(""));
  EXPECT_FALSE(ClaimsTrueColour("256color"));

  using Names = std::vector<std::string>;
  EXPECT_EQ(DirectColourVariants("xterm-256color"), (Names{"xterm-direct"}));
  EXPECT_EQ(DirectColourVariants("xterm"), (Names{"xterm-direct"}));
  EXPECT_EQ(DirectColourVariants("tmux-256color"), (Names{"tmux-direct"}));
  EXPECT_EQ(DirectColourVariants("xterm-kitty"), (Names{"xterm-kitty-direct", "xterm-direct"}));
  EXPECT_EQ(DirectColourVariants("xterm-direct"), Names{});
  EXPECT_EQ(DirectColourVariants(""), Names{});
}

}  // namespace
}  // namespace wavelorn::platform
