#include "platform/terminal/farewell.h"

#include <gtest/gtest.h>

#include "platform/terminal/glyphs.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

// The program's way of ending: back to 25 rows, then its lines in their colours.
TextScreen QuitScreen() {
  TextScreen screen;
  screen.SetMode(50);
  // Must not reach the farewell: the expected text begins with the first line printed after the
  // switch to 25 rows.
  screen.Print("left over from the 50-row screen");
  screen.SetMode(25);
  screen.SetColours(7, 0);
  screen.PrintLine("Thank you");
  screen.SetColours(10, 0);
  screen.PrintLine("Green line   ");
  screen.PrintLine("");
  return screen;
}

TEST(Farewell, PrintsTheLinesAboveTheCursorInTheTerminalsOwnColoursWithTrailingBlanksTrimmed) {
  // Regression: the lines kept their screen colours, grey and green meant for black,
  // at contrasts of 1.07-1.37:1 on xterm's default white.
  EXPECT_EQ(FarewellText(QuitScreen(), true), "Thank you\nGreen line\n\n");
  TextScreen screen;
  screen.SetColours(14, 0);
  screen.Print("A B");  // no line break: the cursor stays on row 1
  EXPECT_EQ(FarewellText(screen, true), "A B\n");
}

TEST(Farewell, BoxCharactersShowAsUnicodeOrTheirAsciiStandIns) {
  TextScreen screen;
  screen.PrintLine("\xC9\xCD\xBB");
  EXPECT_EQ(FarewellText(screen, true), "\u2554\u2550\u2557\n");
  EXPECT_EQ(FarewellText(screen, false), "+-+\n");
}

TEST(Farewell, NothingWhenTheProgramEndsOnItsFiftyRowScreenOrPrintedNothing) {
  TextScreen screen;
  screen.SetMode(50);
  screen.PrintLine("Unknown error");
  EXPECT_EQ(FarewellText(screen, true), "");
  EXPECT_EQ(FarewellText(TextScreen{}, true), "");
}

TEST(Glyphs, AsciiStandInsKeepBoxesAndArrowsReadable) {
  const struct {
    uint8_t code;
    char32_t utf8_glyph;
    char32_t ascii_glyph;
  } cases[] = {
      {'A', U'A', U'A'},      {201, U'\u2554', U'+'}, {205, U'\u2550', U'-'},
      {179, U'\u2502', U'|'}, {197, U'\u253C', U'+'}, {219, U'\u2588', U'#'},
      {176, U'\u2591', U'#'}, {24, U'\u2191', U'^'},  {26, U'\u2192', U'>'},
      {250, U'\u00B7', U'.'}, {0, U' ', U' '},        {1, U'\u263A', U'?'},
      {130, U'\u00E9', U'?'},
  };
  // Code 0 is a space in both forms, while 1 and 130 have no ASCII likeness and become a question
  // mark.
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalGlyph(c.code, true), c.utf8_glyph) << int(c.code);
    EXPECT_EQ(TerminalGlyph(c.code, false), c.ascii_glyph) << int(c.code);
  }
}

}  // namespace
}  // namespace wavelorn::platform
