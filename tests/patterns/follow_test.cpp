// Follow in the pattern editor (Alt+F, or Scroll Lock): while the song plays the editor
// shows the playing pattern, marks the playing row and order position in black on cyan
// and says FOLLOW on the status line; off again, nothing of it is left on screen.

#include <gtest/gtest.h>

#include <string>

#include "tests/patterns/editor_script.h"
#include "tests/support/screen_picture.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

constexpr uint8_t kScrollLock = 0x10;

// Every cell of patterns 0 and 1 holds a note, and channel 0's tells its row: the
// rows played are counted from the chip's writes, not from the engine's state.
void BuildBusySong(song::Song& song, int tempo) {
  for (int i = 0; i < 9; ++i)
    song.InstrumentTable[i] = {0x21, 0x21, 0x10, 0x10, 0xF2, 0xF2, 0x44, 0x44, 0x01, 0, 0, 0};
  song.OrderList.fill(255);
  song.OrderList[0] = 0;
  song.OrderList[1] = 1;
  song.InitialTempo = static_cast<int16_t>(tempo);
  for (int pattern = 0; pattern < 2; ++pattern)
    for (int row = 0; row < 64; ++row)
      for (int channel = 0; channel < 9; ++channel)
        SetCell(song, pattern, row, channel, 13 + (row + channel + pattern) % 70);
}

int RowsPlayed(Session& s, size_t from) {
  int rows = 0;
  for (size_t i = from; i < s.writes().size(); ++i) rows += s.writes()[i].reg == 0xA0 ? 1 : 0;
  return rows;
}

bool Marked(const Session& s, int row, int column) {
  return s.host.ForegroundAt(row, column) == 0 && s.host.BackgroundAt(row, column) == 3;
}

// The picture after `played` rows: the pattern of that row shown, its header, the row
// in view at mid-screen where it can be, its number marked and no other, its position
// marked in the order column, FOLLOW on the status line.
void ExpectFollowing(const Session& s, int played) {
  const int pattern = (played - 1) / 64;
  const int row = (played - 1) % 64;
  const int scroll = std::clamp(row - 16, 0, 32);
  const int line = row - scroll;
  EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #" + std::to_string(pattern) + "   ");
  const std::string number = (row < 10 ? " " : "") + std::to_string(row);
  EXPECT_EQ(s.host.TextAt(8 + line, 6, 2), number);
  for (int other = 0; other < 32; ++other)
    EXPECT_EQ(Marked(s, 8 + other, 6), other == line) << "line " << other;
  const int note = 13 + (row + pattern) % 70;
  EXPECT_EQ(s.host.TextAt(8 + line, 9, 3),
            std::string_view(s.tracker.texts.NoteNameTable).substr(3 * (note - 1), 3));
  for (int position = 0; position < 25; ++position)
    EXPECT_EQ(Marked(s, 8 + position, 74), position == pattern) << "position " << position;
  EXPECT_EQ(s.host.TextAt(50, 54, 6), "FOLLOW");
  EXPECT_TRUE(Marked(s, 50, 54));
}

TEST(Follow, TheMarkKeepsToThePlayingRowForAHundredRowsOfABusySong) {
  struct Case {
    int tempo;
    uint8_t scroll_lock;  // Alt+F when 0, else Scroll Lock
  };
  for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{0, kScrollLock}}) {
    SCOPED_TRACE("tempo " + std::to_string(c.tempo) +
                 (c.scroll_lock ? ", Scroll Lock" : ", Alt+F"));
    Session s;
    s.keys().Then([&] { BuildBusySong(s.tracker.song, c.tempo); });
    Press(s, kF2);
    if (c.scroll_lock) {
      Press(s, kRight, c.scroll_lock);  // the lock goes on with the key
    } else {
      Press(s, Alt('F'));
    }
    size_t from = 0;
    s.keys().Then([&] { from = s.writes().size(); });
    Press(s, kF5, c.scroll_lock);
    int last_checked = 0;
    for (int tick = 0; tick < 800 && last_checked < 100; ++tick) {
      s.keys().Wait(0.055);
      s.keys().Then([&] {
        const int played = RowsPlayed(s, from);
        if (played == last_checked || played > 100) return;
        last_checked = played;
        ExpectFollowing(s, played);
      });
    }
    s.Run();
    EXPECT_EQ(last_checked, 100);
  }
}

TEST(Follow, OffAgainTheScreenIsAsTheEditorDrawsIt) {
  Session s;
  s.keys().Then([&] { BuildBusySong(s.tracker.song, 0); });
  Press(s, kF2);
  ScreenShot before;
  s.keys().Then([&] { before = TakeScreenShot(s.host); });
  Press(s, Alt('F'));
  s.keys().Then([&] {
    EXPECT_TRUE(ScreenIsAsBefore(before, s.host)) << "nothing shows while nothing plays";
  });
  Press(s, kF5);
  for (int tick = 0; tick < 40; ++tick) s.keys().Wait(0.055);
  Press(s, Alt('F'));
  std::vector<platform::Cell> after_off;
  s.keys().Then([&] {
    for (int row = 8; row < 40; ++row) EXPECT_FALSE(Marked(s, row, 6)) << row;
    for (int row = 8; row < 33; ++row) EXPECT_FALSE(Marked(s, row, 74)) << row;
    EXPECT_EQ(s.host.TextAt(50, 54, 6), "      ");
    EXPECT_EQ(s.host.BackgroundAt(50, 54), 2);
    after_off = TakeScreenShot(s.host).cells;
  });
  // A redraw of the rows and the header as the editor makes them changes nothing.
  Press(s, "+");
  Press(s, "-");
  s.keys().Then([&] {
    const std::vector<platform::Cell> redrawn = TakeScreenShot(s.host).cells;
    for (int cell = 80; cell < 49 * 80; ++cell)
      EXPECT_EQ(redrawn[cell], after_off[cell])
          << "row " << cell / 80 + 1 << " column " << cell % 80 + 1;
  });
  s.Run();
  EXPECT_TRUE(s.keys().script_empty());
}

TEST(Follow, EditingKeysActOnTheCursor) {
  Session s;
  s.keys().Then([&] { BuildBusySong(s.tracker.song, 5); });
  Press(s, kF2);
  Press(s, Alt('F'));
  Press(s, kF5);
  for (int tick = 0; tick < 6 * 20; ++tick) s.keys().Wait(0.055);
  // Twenty rows in: the view has scrolled by four rows, and the cursor with it.
  s.keys().Then([&] { EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 4); });
  Press(s, " ");
  s.keys().Then([&] {
    EXPECT_EQ(CellAt(s.tracker.song, 0, 4, 0).note, 0) << "the cursor's row, not the playing one";
  });
  s.Run();
}

}  // namespace
}  // namespace wavelorn::testing
