/*
 * Checks where printed text and colours land on the text screen, how pages and palette registers
 * take writes, and how a scripted keyboard moves the clock. The first and the last test work
 * through HeadlessPlatform, which joins screen, keyboard and clock, the two between on a bare
 * TextScreen. Rows and columns count from 1.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace wavelorn::platform {
namespace {

TEST(TextScreen, PrintsWithoutScrollingAndKeepsColours) {
  HeadlessPlatform host;
  host.screen.SetMode(50);
  // 28 is 16 for blinking plus foreground 12.
  host.screen.SetColours(28, 4);  // blinking light red on 4
  host.screen.SetCursor(50, 79);
  host.screen.Print("ABCD");
  EXPECT_EQ(host.TextAt(50, 79, 2), "AB");
  EXPECT_EQ(host.ForegroundAt(50, 80), 12);
  EXPECT_EQ(host.BackgroundAt(50, 80), 4);
  EXPECT_TRUE(host.BlinkAt(50, 80));
  EXPECT_EQ(host.RowText(1), std::string(80, ' ')) << "nothing may scroll into view";
  host.screen.SetCursor(3, 80);
  host.screen.PrintLine("XY");
  EXPECT_EQ(host.TextAt(3, 80, 1), "X");
  EXPECT_EQ(host.TextAt(4, 1, 1), "Y");
  EXPECT_EQ(host.screen.cursor_row(), 5);
  EXPECT_EQ(host.screen.cursor_column(), 1);
}

TEST(TextScreen, PagesCopyWhole) {
  TextScreen screen;
  screen.SetMode(50);
  screen.SetCursor(50, 1);
  screen.Print("bottom");
  screen.CopyPage(0, 3);
  screen.ClearScreen();
  EXPECT_EQ(screen.At(50, 1).character, ' ');
  screen.CopyPage(3, 0);
  EXPECT_EQ(screen.At(50, 1).character, 'b');
}

TEST(TextScreen, DacWritesCycleThroughComponents) {
  TextScreen screen;
  EXPECT_EQ(screen.TextColour(6), (Rgb6{42, 21, 0})) << "brown lives at DAC register 20";
  screen.WriteDacIndex(1);
  // Three writes fill one register and move on to the next, so six fill 1 and 2 and leave 3 at its
  // default.
  for (int v : {35, 20, 20, 10, 10, 20}) screen.WriteDacData(static_cast<uint8_t>(v));
  EXPECT_EQ(screen.TextColour(1), (Rgb6{35, 20, 20}));
  EXPECT_EQ(screen.TextColour(2), (Rgb6{10, 10, 20}));
  EXPECT_EQ(screen.TextColour(3), (Rgb6{0, 42, 42}));
}

TEST(HeadlessKeyboard, WaitsAdvanceTheClockAndEndTheScript) {
  HeadlessPlatform host;
  host.clock.Set(86400.0 - 0.01);
  // The a is due after 0.5 s: ReadKey does not wait for it, the 0.02 s wait ends too early, and
  // the 1 s wait reaches it.
  host.keyboard.Wait(0.5);
  host.keyboard.Type("a");
  EXPECT_EQ(host.keyboard.ReadKey(), "");
  host.keyboard.WaitForKey(0.02);
  EXPECT_NEAR(host.clock.PreciseTimeOfDaySeconds(), 0.01, 1e-9)
      << "the time of day wraps at midnight";
  host.keyboard.WaitForKey(1.0);
  EXPECT_EQ(host.keyboard.ReadKey(), "a");
  EXPECT_THROW(host.keyboard.WaitForKey(1.0), ScriptEnded);
}

}  // namespace
}  // namespace wavelorn::platform
