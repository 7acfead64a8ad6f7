// Ctrl+Z and Ctrl+Y in the pattern editor, its order column and the sequence editor:
// each action and its undo, the cursor and screen after it, other patterns, the depth
// of the history, and a loaded song starting without one.

#include <gtest/gtest.h>

#include "song/commands/load_command.h"
#include "tests/files/file_fixtures.h"
#include "tests/patterns/editor_script.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
constexpr uint8_t kShift = platform::kShiftLeft;
const std::string kUndo = Ctrl('Z');
const std::string kRedo = Ctrl('Y');

song::Pattern& PatternOf(Session& s, int number = 0) { return s.tracker.song.Patterns[number]; }

// A pattern with something in every cell of the first rows, so that row edits show.
void Seed(Session& s) {
  for (int row = 0; row < 4; ++row)
    for (int channel = 0; channel < 9; ++channel) {
      PatternOf(s)[song::CellOffset(row, channel)] = static_cast<uint8_t>(1 + row * 9 + channel);
      PatternOf(s)[song::CellOffset(row, channel) + 1] = static_cast<uint8_t>(0x30 + row);
    }
}

struct Undo : ::testing::Test {
  song::Pattern& Pattern(int number = 0) { return PatternOf(s, number); }
  Session s;
};

struct Action {
  const char* what;
  std::vector<std::pair<std::string, uint8_t>> keys;  // typed after the cursor is on row 1
  int steps;                                          // undo steps the keys make
};

// Every kind of pattern edit, each undone to the seeded pattern and redone to what the
// keys made.
TEST(UndoTable, EveryPatternEditIsTakenBackAndDoneAgain) {
  const Action actions[] = {
      {"a note", {{"Q", 0}}, 1},
      {"a note from the upper row", {{"\\", 0}}, 1},
      {"two effect digits", {{kRight, 0}, {"1", 0}, {"2", 0}}, 2},
      {"a blank note", {{" ", 0}}, 1},
      {"a blank effect", {{kRight, 0}, {".", 0}}, 1},
      {"an instrument change", {{"I", kShift}}, 1},
      {"a pause", {{"P", kShift}}, 1},
      {"a row inserted in one channel", {{kIns, 0}}, 1},
      {"a row inserted in all channels", {{kIns, kShift}}, 1},
      {"a row deleted in one channel", {{kDel, 0}}, 1},
      {"a row deleted in all channels", {{kDel, kShift}}, 1},
  };
  for (const Action& action : actions) {
    SCOPED_TRACE(action.what);
    auto session = std::make_unique<Session>();
    Session& s = *session;
    Seed(s);
    const song::Pattern seeded = PatternOf(s);
    song::Pattern edited{};
    Press(s, kF2);
    Press(s, kDown);
    for (const auto& [key, shift] : action.keys) Press(s, key, shift);
    s.keys().Then([&] { edited = PatternOf(s); });
    Press(s, kDown);  // the cursor goes elsewhere: undo brings it back
    Press(s, kRight);
    for (int i = 0; i < action.steps; ++i) Press(s, kUndo);
    s.keys().Then([&] {
      EXPECT_EQ(PatternOf(s), seeded);
      const auto& editor = s.tracker.pattern_editor;
      EXPECT_EQ(editor.PatternScroll + editor.CursorLine, 1) << "back on the edited row";
      EXPECT_EQ(editor.CursorChannel, 0);
      // The screen shows the restored cell, as a redraw after the same edit would.
      EXPECT_EQ(s.host.TextAt(9, 9, 3), "A-1");
    });
    Press(s, kUndo);  // nothing more to take back: no change
    s.keys().Then([&] { EXPECT_EQ(PatternOf(s), seeded); });
    for (int i = 0; i < action.steps; ++i) Press(s, kRedo);
    s.Run();
    EXPECT_NE(edited, seeded);
    EXPECT_EQ(PatternOf(s), edited);
  }
}

TEST_F(Undo, ANewEditEndsWhatCouldBeRedone) {
  Press(s, kF2);
  PressEach(s, "QW");
  Press(s, kUndo);
  PressEach(s, "E");
  Press(s, kRedo);
  s.Run();
  EXPECT_EQ(Pattern()[song::CellOffset(0, 0)], 25);
  EXPECT_EQ(Pattern()[song::CellOffset(1, 0)], 29) << "E, and W is gone for good";
}

TEST_F(Undo, AStepOfAnotherPatternShowsThatPatternFirst) {
  Press(s, kF2);
  PressTimes(s, "+", 5);
  PressEach(s, "Q");
  PressTimes(s, "-", 2);
  Press(s, kUndo);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #5   ");
    EXPECT_EQ(Pattern(5)[0], 25) << "shown, not yet taken back";
    EXPECT_EQ(s.host.TextAt(8, 9, 3), "C-3");
  });
  Press(s, kUndo);
  s.Run();
  EXPECT_EQ(Pattern(5)[0], 0);
  EXPECT_EQ(s.host.TextAt(8, 9, 3), "\xFA\xFA\xFA");
  for (int p = 0; p < 50; ++p)
    if (p != 5) {
      EXPECT_EQ(Pattern(p), song::Pattern{}) << "pattern " << p;
    }
}

TEST_F(Undo, KeepsAtLeastAHundredSteps) {
  Press(s, kF2);
  // 120 notes: down the whole pattern and then again and again on its last row.
  for (int i = 0; i < 120; ++i) PressEach(s, i % 2 ? "W" : "Q");
  PressTimes(s, kUndo, 120);
  s.Run();
  EXPECT_EQ(Pattern(), song::Pattern{});
}

TEST_F(Undo, ALoadedSongStartsWithoutHistory) {
  TempDir dir;
  dir.Write("empty.hsc", Bytes(128 * 12 + 51, 0));
  platform::HostFileSystem files{platform::HostFileSystem::DefaultDrives(), dir.path()};
  s.tracker.platform.files = &files;
  Press(s, kF2);
  PressEach(s, "Q");
  Press(s, kEsc);
  s.keys().Then([&] {
    song::commands::LoadChosenFile(s.tracker, "empty.hsc");
    // The loaded song holds the very byte the old song's step left: only a forgotten
    // history keeps Ctrl+Z from taking it away.
    Pattern()[0] = 25;
  });
  Press(s, kF2);
  Press(s, kUndo);
  s.Run();
  EXPECT_EQ(Pattern()[0], 25);
}

// A blank left the cell 0, as erasing does: only a forgotten history keeps Ctrl+Z from
// bringing the old song's note into the new one.
TEST_F(Undo, ANewSongStartsWithoutHistory) {
  s.keys().Then([&] { Pattern()[0] = 25; });
  Press(s, kF2);
  PressEach(s, " ");
  Press(s, kEsc);
  Press(s, Ctrl('N'));
  PressEach(s, "YN");
  Press(s, kF2);
  Press(s, kUndo);
  s.Run();
  EXPECT_EQ(Pattern()[0], 0);
}

TEST_F(Undo, OrderColumnEntriesDigitByDigit) {
  Press(s, kF2);
  Press(s, kTab);
  PressEach(s, "12");
  Press(s, kDown);
  PressEach(s, " ");  // position 1 becomes the end marker
  Press(s, kUndo);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.OrderList[1], 0);
    EXPECT_EQ(s.host.TextAt(9, 77, 3), "  0");
  });
  Press(s, kUndo);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.OrderList[0], 1);
    EXPECT_EQ(s.host.TextAt(8, 77, 3), "  1");
    EXPECT_EQ(s.host.screen.cursor_row(), 8) << "the cursor goes back to the entry";
  });
  Press(s, kRedo);
  s.Run();
  EXPECT_EQ(s.tracker.song.OrderList[0], 12);
}

// A number above 49 becomes the end marker when the cursor leaves it; that and the
// digits that made it are one step.
TEST_F(Undo, AHalfTypedOrderEntryIsOneStepWithItsEnd) {
  Press(s, kF2);
  Press(s, kTab);
  PressEach(s, "3");
  PressEach(s, "55");
  Press(s, kDown);
  s.keys().Then([&] { EXPECT_EQ(s.tracker.song.OrderList[0], 255); });
  Press(s, kUndo);
  s.Run();
  EXPECT_EQ(s.tracker.song.OrderList[0], 35) << "the state before the digits that passed 49";
}

TEST_F(Undo, SequenceEditorInsertDeleteAndTypedPositions) {
  s.keys().Then([&] {
    for (int p = 0; p < 52; ++p) s.tracker.song.OrderList[p] = static_cast<int16_t>(p % 50);
  });
  Press(s, kF1);
  PressTimes(s, kDown, 10);
  Press(s, kIns);
  Press(s, kDown);
  Press(s, kDel);
  Press(s, kDown);
  Press(s, kEnter);
  s.keys().Type("\b\b7\r");
  s.keys().Wait(0);
  Press(s, kUndo);
  s.keys().Then([&] { EXPECT_EQ(s.tracker.song.OrderList[12], 12); });
  Press(s, kUndo);
  Press(s, kUndo);
  s.keys().Then([&] {
    for (int p = 0; p < 52; ++p) EXPECT_EQ(s.tracker.song.OrderList[p], p % 50) << p;
    EXPECT_EQ(s.host.TextAt(28, 35, 4), " 10 ") << "list redrawn";
    EXPECT_EQ(s.host.ForegroundAt(28, 35), 14) << "highlight on the position of the step";
  });
  PressTimes(s, kRedo, 3);
  s.Run();
  EXPECT_EQ(s.tracker.song.OrderList[12], 7);
  EXPECT_EQ(s.tracker.song.OrderList[10], 0) << "the insert";
}

}  // namespace
}  // namespace wavelorn::testing
