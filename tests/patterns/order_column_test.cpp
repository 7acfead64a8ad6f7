// The order column mode of the pattern editor: typing entries, end markers, moving and
// scrolling through the 50 positions.

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tracker/screen/screen.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Drives the order column with scripted keys and checks the result in two places, the song's
// OrderList and the text on the screen. Press and Then only queue their work; Run plays the queue
// in order, so a check inside Then sees the state left by the keys before it, and checks after Run
// see the final state. Open must come before any key meant for the column. The column shows 25 of
// the 50 positions, so a position is OrderScroll plus the screen line.
struct OrderColumn : ::testing::Test {
  // Opens the pattern editor and moves into its order column.
  void Open() {
    Press(s, kF2);
    Press(s, kTab);
  }
  // Entries are right-aligned in columns 77 to 79; the position number stands in columns 74 and
  // 75.
  std::string EntryText(int line) { return s.host.TextAt(8 + line, 77, 3); }
  int Entry(int position) { return s.tracker.song.OrderList[position]; }
  void ExpectCursorOnLine(int line) {
    EXPECT_TRUE(s.host.screen.cursor_visible());
    EXPECT_EQ(s.host.screen.cursor_row(), 8 + line);
    EXPECT_EQ(s.host.screen.cursor_column(), 79);
  }
  Session s;
};

TEST_F(OrderColumn, DigitsOnAnEndMarkerStartFromZero) {
  // Queued ahead of Open, so the end marker is already in the list when the editor first draws the
  // column.
  s.keys().Then([&] { s.tracker.song.OrderList[0] = 255; });
  Open();
  s.keys().Then([&] {
    EXPECT_EQ(EntryText(0), "---");
    ExpectCursorOnLine(0);
  });
  // The marker's 255 counts as 0: the key 1 gives 0 * 10 + 1 = 1, and the key 2 then gives 1 * 10
  // + 2 = 12.
  PressEach(s, "1");
  s.keys().Then([&] { EXPECT_EQ(EntryText(0), "  1"); });
  PressEach(s, "2");
  s.Run();
  EXPECT_EQ(Entry(0), 12);
  EXPECT_EQ(EntryText(0), " 12");
  EXPECT_EQ(s.host.ForegroundAt(8, 78), 7);
  EXPECT_EQ(s.host.BackgroundAt(8, 78), 4);
}

TEST_F(OrderColumn, NumbersAbove49LastOnlyWhileTheCursorStays) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // keys that bring the cursor to position 1
    std::string leave;
    // Screen line of the cursor after the key, or -1 when the key leaves the column altogether.
    int line_after;
  };
  const Case cases[] = {
      {"Down", {kDown}, kDown, 2},
      {"Up", {kDown}, kUp, 0},
      {"Tab", {kDown}, kTab, -1},
      {"Esc", {kDown}, kEsc, -1},
  };
  for (const Case& c : cases) {
    Session fresh;
    Press(fresh, kF2);
    Press(fresh, kTab);
    for (const auto& key : c.before) Press(fresh, key);
    // Position 1 holds 0 at first, so the two digits make 5 and then 55, a number no pattern has.
    PressEach(fresh, "55");
    fresh.keys().Then([&] {
      EXPECT_EQ(fresh.host.TextAt(9, 77, 3), " 55") << c.what;
      EXPECT_EQ(fresh.tracker.song.OrderList[1], 55) << c.what;
    });
    Press(fresh, c.leave);
    fresh.Run();
    EXPECT_EQ(fresh.tracker.song.OrderList[1], 255) << c.what;
    EXPECT_EQ(fresh.host.TextAt(9, 77, 3), "---") << c.what;
    if (c.line_after >= 0) {
      EXPECT_EQ(fresh.host.screen.cursor_row(), 8 + c.line_after) << c.what;
    } else {
      EXPECT_EQ(fresh.host.screen.cursor_column(), 9) << c.what << ": back in the pattern";
    }
  }
}

TEST_F(OrderColumn, PlusMinusAndSpace) {
  s.keys().Then([&] {
    s.tracker.song.OrderList[49] = 49;
    s.tracker.song.OrderList[3] = 7;
  });
  Open();
  Press(s, kEnd);
  Press(s, "+");
  s.keys().Then([&] {
    EXPECT_EQ(Entry(49), 50) << "no upper limit while the cursor stays";
    EXPECT_EQ(EntryText(24), " 50");
    ExpectCursorOnLine(24);
  });
  Press(s, kHome);
  s.keys().Then([&] { EXPECT_EQ(Entry(49), 255) << "the redraw turned it into an end marker"; });
  Press(s, "-");
  s.keys().Then([&] { EXPECT_EQ(Entry(0), 0) << "not below 0"; });
  PressTimes(s, kDown, 3);
  Press(s, "-");
  s.keys().Then([&] { EXPECT_EQ(Entry(3), 6); });
  Press(s, " ");
  s.Run();
  EXPECT_EQ(Entry(3), 255);
  EXPECT_EQ(EntryText(3), "---");
}

TEST_F(OrderColumn, MovingAndScrollingThroughFiftyPositions) {
  s.keys().Then([&] {
    // Each entry equals its position, so one six-character read shows whether number and entry
    // scrolled together.
    for (int i = 0; i < 50; ++i) s.tracker.song.OrderList[i] = static_cast<int16_t>(i);
  });
  Open();
  Press(s, kUp);  // position 0: ignored
  PressTimes(s, kDown, 24);
  s.keys().Then([&] {
    ExpectCursorOnLine(24);
    EXPECT_EQ(s.host.TextAt(8, 74, 2), " 0");
  });
  // The cursor is on the last line already, so the list moves instead: positions 1 to 25 now fill
  // screen rows 8 to 32.
  Press(s, kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.OrderScroll, 1);
    EXPECT_EQ(s.host.TextAt(8, 74, 6), " 1   1");
    EXPECT_EQ(s.host.TextAt(32, 74, 6), "25  25");
    ExpectCursorOnLine(24);
  });
  Press(s, kEnd);
  Press(s, kDown);  // position 49: ignored
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.OrderScroll, 25);
    EXPECT_EQ(s.host.TextAt(32, 74, 6), "49  49");
    ExpectCursorOnLine(24);
  });
  // Paging moves the scroll and keeps the line, so position 49 at scroll 25 becomes position 24 at
  // scroll 0.
  Press(s, kPgUp);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.OrderScroll, 0);
    ExpectCursorOnLine(24);
  });
  Press(s, kHome);
  s.keys().Then([&] { ExpectCursorOnLine(0); });
  Press(s, kPgDn);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(8, 74, 2), "25");
    ExpectCursorOnLine(0);
  });
  PressTimes(s, kUp, 2);  // scrolls back up one line at a time
  s.Run();
  EXPECT_EQ(s.tracker.pattern_editor.OrderScroll, 23);
  EXPECT_EQ(s.host.TextAt(8, 74, 6), "23  23");
  ExpectCursorOnLine(0);
}

TEST_F(OrderColumn, BackToThePatternRedrawsTheHeader) {
  for (const std::string& key : {kEsc, kF2, kTab}) {
    Session fresh;
    Press(fresh, kF2);
    Press(fresh, kTab);
    // Spoils the title first; otherwise the text drawn when the editor opened would satisfy the
    // check without any redraw.
    fresh.keys().Then([&] { screen::PrintAt(fresh.tracker, 3, 2, "xxxxxxxxx"); });
    Press(fresh, key);
    fresh.Run();
    EXPECT_EQ(fresh.host.TextAt(3, 2, 13), "Pattern #0   ");
    EXPECT_EQ(fresh.host.screen.cursor_row(), 8);
    EXPECT_EQ(fresh.host.screen.cursor_column(), 9);
  }
}

}  // namespace
}  // namespace wavelorn::testing
