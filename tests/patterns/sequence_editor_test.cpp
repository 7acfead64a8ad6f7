// The sequence editor: the two columns of positions, typing pattern numbers, inserting
// and deleting positions and the keys that leave it (the play and fast-forward keys are
// in tests/shell/play_keys_test.cpp).

#include "tracker/patterns/sequence_editor.h"

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/screen_picture.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Each test queues its keys and Then callbacks first, and s.Run() plays them in that order; a
// callback changes the song or checks the screen between two keys. The helpers turn a position
// into its place on screen: 0 to 24 run down the left column and 25 to 49 down the right, both
// from screen row 18.
struct SequenceEditor : ::testing::Test {
  // Opens the editor from the menu with F1.
  void Open() { s.keys().Key(kF1); }
  // The values are only queued here and reach the song when the script plays, so call this before
  // Open() if the first drawing is to show them.
  void SetOrder(std::initializer_list<std::pair<int, int>> entries) {
    s.keys().Then([this, entries] {
      for (auto [position, value] : entries)
        s.tracker.song.OrderList[position] = static_cast<int16_t>(value);
    });
  }
  // Which position the highlight (14 on 1) stands on; -1 for none, -2 for more than one.
  int Highlighted() {
    int found = -1;
    for (int h = 0; h < 50; ++h) {
      // Position 25 is on row 25 - 7 = 18, beside position 0, and position 49 is on row 42, beside
      // 24.
      const int row = h < 25 ? 18 + h : h - 7;
      const int column = h < 25 ? 35 : 63;
      bool lit = true;
      // All four columns of the field must have the highlight colours; a partly coloured field
      // does not count.
      for (int k = 0; k < 4; ++k)
        lit = lit && s.host.ForegroundAt(row, column + k) == 14 &&
              s.host.BackgroundAt(row, column + k) == 1;
      // A second lit field turns the result into -2, and it stays there however many more follow,
      // so a highlight left behind after a move fails the test.
      if (lit) found = found == -1 ? h : -2;
    }
    return found;
  }
  // Returns the number right-aligned in three columns, so 4 reads as two blanks and a 4.
  std::string Value(int position) {
    return position < 25 ? s.host.TextAt(18 + position, 35, 3) : s.host.TextAt(position - 7, 63, 3);
  }
  Session s;
};

TEST_F(SequenceEditor, OpensWithPositionZeroHighlighted) {
  SetOrder({{0, 4}, {1, 255}, {26, 49}});
  Open();
  s.Run();
  EXPECT_EQ(s.host.TextAt(11, 26, 29), "S E Q U E N C E   E D I T O R");
  EXPECT_EQ(s.host.TextAt(46, 20, 42), "Select sequence and press ENTER to modify.");
  EXPECT_EQ(s.host.ForegroundAt(46, 20), 10);
  EXPECT_EQ(Highlighted(), 0);
  EXPECT_EQ(s.host.TextAt(18, 35, 4), "  4 ");
  EXPECT_EQ(Value(1), "255") << "end markers as plain numbers";
  EXPECT_EQ(s.host.ForegroundAt(19, 35), 7);
  EXPECT_EQ(s.host.BackgroundAt(19, 35), 0);
  EXPECT_EQ(Value(26), " 49");
  EXPECT_EQ(s.host.TextAt(19, 52, 2), "26") << "position numbers from the layout";
  EXPECT_FALSE(s.host.screen.cursor_visible());
}

TEST_F(SequenceEditor, HighlightRunsThroughBothColumnsAsOneList) {
  Open();
  s.keys().Key(kUp);  // position 0: ignored
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 0); });
  s.keys().Key(kLeft);  // left column: ignored
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 0); });
  for (int i = 0; i < 24; ++i) s.keys().Key(kDown);
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 24); });
  // Left and Right move by 25 positions and keep the row, so 24 goes to 49 and back.
  s.keys().Key(kRight);
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 49); });
  s.keys().Key(kDown);   // position 49: ignored
  s.keys().Key(kRight);  // right column: ignored
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 49); });
  s.keys().Key(kLeft);
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 24); });
  s.keys().Key(kDown);
  s.keys().Then([&] { EXPECT_EQ(Highlighted(), 25) << "top of the right column"; });
  // 25 - 25 = 0, the top of the left column.
  s.keys().Key(kLeft);
  s.Run();
  EXPECT_EQ(Highlighted(), 0);
}

TEST_F(SequenceEditor, EnterReadsTheTypedNumber) {
  struct Case {
    std::string typed;  // after the old value is rubbed out
    bool escape;
    int stored;
  };
  // Numbers outside 0 to 49 are stored as the end marker 255. Text that does not start with a
  // number counts as 0, anything after the leading number is dropped, and halves go to the even
  // neighbour: 2.5 gives 2 but 3.5 gives 4. Esc keeps the old 3.
  const Case cases[] = {
      {"7", false, 7},   {"49", false, 49}, {"50", false, 255}, {"-1", false, 255}, {"", false, 0},
      {"abc", false, 0}, {"4x", false, 4},  {"2.5", false, 2},  {"3.5", false, 4},  {"9", true, 3},
  };
  for (const Case& c : cases) {
    Session fresh;
    fresh.keys().Then([&] { fresh.tracker.song.OrderList[30] = 3; });
    fresh.keys().Key(kF1);
    // Right goes to position 25 and five steps down to 30, which is on screen row 30 - 7 = 23.
    fresh.keys().Key(kRight);
    for (int i = 0; i < 5; ++i) fresh.keys().Key(kDown);
    fresh.keys().Key(kEnter);
    fresh.keys().Then([&] {
      EXPECT_EQ(fresh.host.TextAt(23, 63, 2), "3 ") << "the field starts with the old value";
      EXPECT_EQ(fresh.host.ForegroundAt(23, 63), 14);
      EXPECT_EQ(fresh.host.BackgroundAt(23, 63), 2);
    });
    // The old value is a single digit, so one Backspace empties the field.
    fresh.keys().Key(kBackspace);
    fresh.keys().Type(c.typed);
    fresh.keys().Key(c.escape ? kEsc : kEnter);
    fresh.Run();
    EXPECT_EQ(fresh.tracker.song.OrderList[30], c.stored) << "'" << c.typed << "'";
    const std::string shown = std::to_string(c.stored);
    EXPECT_EQ(fresh.host.TextAt(23, 63, 4), std::string(3 - shown.size(), ' ') + shown + " ");
    EXPECT_EQ(fresh.host.ForegroundAt(23, 63), 14) << "highlighted again";
  }
}

TEST(SequenceNumbers, RoundingAndRange) {
  // Rounding comes before the range check: 48.5 goes down to the even 48 and is kept, while 49.5
  // goes up to 50 and becomes 255. In 0x5 reading stops at the x.
  const std::pair<std::string, int> cases[] = {
      {"0.5", 0}, {"1.5", 2}, {"48.5", 48}, {"49.5", 255}, {"-0.4", 0},
      {"+7", 7},  {".", 0},   {"-", 0},     {"0x5", 0},    {"255", 255},
  };
  for (const auto& [text, number] : cases)
    EXPECT_EQ(patterns::PatternNumberFromText(text), number) << text;
}

TEST_F(SequenceEditor, InsertAndDeleteMoveThroughPosition51) {
  s.keys().Then([&] {
    for (int i = 0; i < 52; ++i) s.tracker.song.OrderList[i] = static_cast<int16_t>(i % 50);
    // Positions 50 and 51 are past the 50 shown on screen; values of their own make it visible
    // what moves through them.
    s.tracker.song.OrderList[50] = 7;
    s.tracker.song.OrderList[51] = 8;
  });
  Open();
  for (int i = 0; i < 10; ++i) s.keys().Key(kDown);
  s.keys().Key(kIns);
  s.keys().Then([&] {
    const auto& order = s.tracker.song.OrderList;
    EXPECT_EQ(order[10], 0);
    // Every value from position 10 on has moved down by one, so 50 now holds the 49 that was in
    // the last visible position. Position 51 takes the 7 and its own 8 is gone.
    for (int i = 11; i <= 50; ++i) EXPECT_EQ(order[i], i - 1) << i;
    EXPECT_EQ(order[51], 7);
    EXPECT_EQ(Value(10), "  0");
    EXPECT_EQ(Value(49), " 48");
    EXPECT_EQ(Highlighted(), 10);
  });
  s.keys().Key(kDel);
  s.keys().Then([&] {
    const auto& order = s.tracker.song.OrderList;
    // Deleting can bring the 49 back only because the insert kept it in position 50.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i) << "restored, position 49 included";
    EXPECT_EQ(order[50], 7);
    EXPECT_EQ(order[51], 7) << "the old value of 51 was lost";
    EXPECT_EQ(Value(49), " 49");
  });
  s.keys().Key(kRight);
  // Right has gone from 10 to 35, and 14 steps down reach 49.
  for (int i = 0; i < 14; ++i) s.keys().Key(kDown);
  s.keys().Key(kDel);  // on position 49
  s.Run();
  EXPECT_EQ(s.tracker.song.OrderList[49], 7);
  EXPECT_EQ(Value(49), "  7");
  EXPECT_EQ(Highlighted(), 49);
}

TEST_F(SequenceEditor, DeleteOnTheLastPositionAfterStartUp) {
  Open();
  s.keys().Key(kRight);
  for (int i = 0; i < 24; ++i) s.keys().Key(kDown);
  // Only position 49 is changed, so the 0 expected at the end must come up from position 50 as
  // start-up left it.
  s.keys().Then([&] { s.tracker.song.OrderList[49] = 12; });
  s.keys().Key(kDel);
  s.Run();
  EXPECT_EQ(s.tracker.song.OrderList[49], 0);
}

TEST(SequenceEditorExits, KeysThatLeaveRestoreTheScreen) {
  for (const LeavingKey& c : KeysThatLeave()) {
    if (c.pending == kSequenceEditorCommand) continue;  // its own key, pressed first below
    Session s;
    s.StartUp();
    const ScreenShot menu_screen = TakeScreenShot(s.host);
    s.keys().Key(kF1);  // its own key does nothing here
    s.keys().Key(c.key);
    bool returned = false;
    // The editor is called directly rather than from the menu, so the command it leaves behind can
    // still be read. The flag is set only once the call has come back.
    s.RunProcedure([&] {
      patterns::SequenceEditor(s.tracker);
      returned = true;
    });
    ASSERT_TRUE(returned) << c.pending;
    EXPECT_EQ(s.tracker.menu.PendingCommand, c.pending);
    EXPECT_TRUE(ScreenIsAsBefore(menu_screen, s.host));
  }
}

TEST(SequenceEditorExits, F2OpensThePatternEditorNext) {
  Session s;
  s.keys().Key(kF1);
  // The sequence editor is still open when F2 comes, so the whole program must go from one editor
  // to the other without a further key.
  s.keys().Key(kF2);
  s.Run();
  EXPECT_EQ(s.host.TextAt(3, 26, 27), "P A T T E R N   E D I T O R");
}

}  // namespace
}  // namespace wavelorn::testing
