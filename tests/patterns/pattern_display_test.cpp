// The live pattern display: cells, rows, scroll marks and the order column, read back
// from the screen.

#include "tracker/patterns/pattern_display.h"

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/song_cells.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/layouts.h"
#include "tracker/screen/screen.h"

namespace wavelorn::testing {
namespace {

// Tests here call the drawing functions directly instead of scripting key presses, then read
// characters and colours back from the host's screen. The constructor starts the tracker up and
// draws layout 1 first, so cells and columns land on the frame they share the screen with.
struct Display : ::testing::Test {
  Display() {
    s.StartUp();
    screen::DrawScreenLayout(s.tracker, 1);
  }
  // This member hides the free function of the same name, so the call inside has to be qualified:
  // unqualified lookup would stop at the member.
  void SetCell(int pattern, int row, int channel, int note, int effect) {
    testing::SetCell(s.tracker.song, pattern, row, channel, note, effect);
  }
  // The six cell columns of channel c on screen line L, and their foregrounds as hex digits.
  std::string CellText(int channel, int line) {
    return s.host.TextAt(8 + line, 7 * channel + 9, 6);
  }
  // Besides returning the foregrounds, this expects background 2 under all six columns, so each
  // caller checks that too. The expectation is non-fatal, and the string is still complete when it
  // fails.
  std::string CellColours(int channel, int line) {
    std::string colours;
    for (int k = 0; k < 6; ++k) {
      colours += "0123456789ABCDEF"[s.host.ForegroundAt(8 + line, 7 * channel + 9 + k)];
      EXPECT_EQ(s.host.BackgroundAt(8 + line, 7 * channel + 9 + k), 2) << channel << "/" << line;
    }
    return colours;
  }
  Session s;
};

TEST_F(Display, CellsByNoteAndEffect) {
  struct Case {
    int note;
    int effect;
    std::string text;
    std::string colours;
  };
  const std::string dots = "\xFA\xFA\xFA";
  // Notes count semitones from 1, so 37 is three octaves above C-1, which is C-4. Literals are
  // split after an escape such as \x18 because a hex escape takes in every hex digit that follows
  // and would swallow the "12".
  const Case cases[] = {
      {0, 0x00, dots + " \xFA\xFA", "777777"},
      {37, 0x12,
       "C-4\x18"
       "12",
       "777EFF"},
      {37, 0x2F,
       "C-4\x19"
       "2F",
       "777EFF"},
      {0, 0x1A,
       dots + "\x18"
              "1A",
       "777EFF"},
      {128, 0x1F,
       "INS\x0E"
       "1F",
       "AAAAAA"},
      {128, 0x00,
       "INS\x0E"
       "00",
       "AAAAAA"},
      {127, 0x35, "PAUSE ", "CCCCC7"},
      {96, 0x00, "B-8 \xFA\xFA", "777777"},
      {1, 0x35,
       "C-1\x0E"
       "35",
       "777AAA"},
      {0, 0x50,
       dots + "\x0E"
              "50",
       "777AAA"},
      {25, 0x01,
       "C-3\x1A"
       "01",
       "777FFF"},
      {0, 0xD0,
       dots + "\x1A"
              "D0",
       "777FFF"},
      {25, 0x0F, "C-3 0F", "777777"},
      {0, 0x0F, dots + " 0F", "777777"},
      {25, 0xA3, "C-3 A3", "777DDD"},
      {0, 0xB2, dots + " B2", "777DDD"},
      // The two tables part ways on instrument volumes and tempos.
      {25, 0xC5, "C-3 C5", "777DDD"},
      {0, 0xC5, dots + " C5", "777777"},
      {25, 0xF3, "C-3 F3", "777777"},
      {0, 0xF3, dots + " F3", "777EEE"},
      // Bytes that name no note show what they hold, never what was there before.
      {0x61, 0x00, "?61 \xFA\xFA", "CCC777"},
      {200, 0x12,
       "?C8\x18"
       "12",
       "CCCEFF"},
  };
  for (const Case& c : cases) {
    screen::SetColours(s.tracker, 1, 5);
    // Fills exactly the cell's six columns with text and a background the cell never has, so a
    // column DrawCell skipped would show up as an X or fail the background check.
    screen::PrintAt(s.tracker, 13, 23, "XXXXXX");
    SetCell(0, 5, 2, c.note, c.effect);
    patterns::DrawCell(s.tracker, 2, 5);
    EXPECT_EQ(CellText(2, 5), c.text) << c.note << "/" << c.effect;
    EXPECT_EQ(CellColours(2, 5), c.colours) << c.note << "/" << c.effect;
    EXPECT_FALSE(s.host.screen.cursor_visible());
  }
}

TEST_F(Display, CellOfTheScrolledRowAndChannel) {
  s.tracker.pattern_editor.CurrentPattern = 7;
  s.tracker.pattern_editor.PatternScroll = 32;
  SetCell(7, 63, 8, 37, 0);  // the last cell of the pattern
  patterns::DrawCell(s.tracker, 8, 31);
  EXPECT_EQ(s.host.TextAt(39, 65, 6), "C-4 \xFA\xFA");
}

TEST_F(Display, RowNumbersAndScrollMarks) {
  struct Case {
    int scroll;
    std::string top_mark;
    int top_colours;  // foreground * 16 + background
    std::string bottom_mark;
    int bottom_colours;
  };
  // The pattern has 64 rows and 32 are in view, so scroll runs from 0 to 32. An arrow shows where
  // rows remain in that direction; at either end the frame's bar is expected instead, and must
  // replace the arrow left by the previous case.
  const Case cases[] = {
      {0, "\xB3", 0xF2, "\x19", 0x07},
      {16, "\x18", 0x07, "\x19", 0x07},
      {32, "\x18", 0x07, "\xB3", 0xF2},
  };
  for (const Case& c : cases) {
    s.tracker.pattern_editor.PatternScroll = c.scroll;
    patterns::DrawPatternRows(s.tracker);
    EXPECT_EQ(s.host.TextAt(8, 6, 2), c.scroll == 0 ? " 0" : std::to_string(c.scroll));
    EXPECT_EQ(s.host.TextAt(39, 6, 2), std::to_string(c.scroll + 31));
    EXPECT_EQ(s.host.ForegroundAt(8, 6), 7);
    EXPECT_EQ(s.host.BackgroundAt(8, 6), 0);
    EXPECT_EQ(s.host.TextAt(8, 8, 1), c.top_mark) << c.scroll;
    EXPECT_EQ(s.host.ForegroundAt(8, 8) * 16 + s.host.BackgroundAt(8, 8), c.top_colours)
        << c.scroll;
    EXPECT_EQ(s.host.TextAt(39, 8, 1), c.bottom_mark) << c.scroll;
    EXPECT_EQ(s.host.ForegroundAt(39, 8) * 16 + s.host.BackgroundAt(39, 8), c.bottom_colours)
        << c.scroll;
  }
}

TEST_F(Display, RedrawShowsTheWholeCurrentPattern) {
  SetCell(3, 0, 0, 1, 0);
  SetCell(3, 31, 8, 127, 0);
  SetCell(3, 32, 4, 128, 5);
  s.tracker.pattern_editor.CurrentPattern = 3;
  patterns::DrawPatternRows(s.tracker);
  EXPECT_EQ(CellText(0, 0), "C-1 \xFA\xFA");
  EXPECT_EQ(CellText(8, 31), "PAUSE ");
  EXPECT_EQ(CellText(4, 0), "\xFA\xFA\xFA \xFA\xFA");
  s.tracker.pattern_editor.PatternScroll = 1;
  patterns::DrawPatternRows(s.tracker);
  EXPECT_EQ(CellText(8, 30), "PAUSE ");
  EXPECT_EQ(CellText(4, 31),
            "INS\x0E"
            "05");
  EXPECT_EQ(CellText(8, 31), "\xFA\xFA\xFA \xFA\xFA") << "the pause moved up a line";
}

TEST_F(Display, EachDrawnCellConsumesOneWaitingKey) {
  // A full redraw is 32 lines of 9 channels, 288 cells, so the "z" must be the only key left.
  s.keys().Type(std::string(288, 'a') + "z");
  patterns::DrawPatternRows(s.tracker);
  EXPECT_EQ(s.tracker.keys.LastKey, "A");
  EXPECT_EQ(screen::ReadKeyNoWait(s.tracker), "z") << "288 cells, 288 keys";

  // Three keys for 288 cells: the later cells find none waiting, and each such read empties
  // LastKey.
  s.keys().Type("abc");
  patterns::DrawPatternRows(s.tracker);
  EXPECT_TRUE(s.keys().script_empty());
  EXPECT_EQ(s.tracker.keys.LastKey, "") << "the last cells found no key";
}

TEST_F(Display, OrderColumnTurnsEntriesThatNameNoPatternIntoEndMarkers) {
  auto& order = s.tracker.song.OrderList;
  order[0] = 12;
  // Pattern 49 is the highest an entry can name, so 50 is the first value turned into 255, as
  // negative ones are.
  order[1] = 50;
  order[2] = 255;
  order[3] = -4;
  order[24] = 49;
  order[40] = 70;  // not on screen, still turned
  order[60] = 70;  // outside the sequence: left alone
  patterns::DrawOrderColumn(s.tracker);
  EXPECT_EQ(s.host.TextAt(8, 74, 6), " 0  12");
  EXPECT_EQ(s.host.TextAt(9, 74, 6), " 1 ---");
  EXPECT_EQ(s.host.TextAt(10, 77, 3), "---");
  EXPECT_EQ(s.host.TextAt(11, 77, 3), "---");
  EXPECT_EQ(s.host.TextAt(12, 77, 3), "  0");
  EXPECT_EQ(s.host.TextAt(32, 74, 6), "24  49");
  EXPECT_EQ(s.host.ForegroundAt(8, 74), 7);
  EXPECT_EQ(s.host.BackgroundAt(8, 79), 4);
  EXPECT_EQ(s.host.TextAt(8, 80, 1), "\xB3") << "the box stays";
  // Drawing rewrites the song's own order list, not just the picture, including position 40, which
  // is below the 25 positions in view.
  EXPECT_EQ(order[1], 255);
  EXPECT_EQ(order[3], 255);
  EXPECT_EQ(order[40], 255);
  EXPECT_EQ(order[60], 70);

  s.tracker.pattern_editor.OrderScroll = 25;
  patterns::DrawOrderColumn(s.tracker);
  EXPECT_EQ(s.host.TextAt(8, 74, 6), "25   0");
  EXPECT_EQ(s.host.TextAt(23, 74, 6), "40 ---");
  EXPECT_EQ(s.host.TextAt(32, 74, 6), "49   0");
}

}  // namespace
}  // namespace wavelorn::testing
