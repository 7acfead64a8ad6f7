// Blocks in the pattern editor, driven by keys from the main menu: marking with Shift
// and the move keys or a whole channel, the mark's colour, copy, cut and paste across
// patterns and at the pattern's edges, transposing at the ends of the keyboard, and
// each action taken back by one Ctrl+Z.

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/case_names.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
constexpr uint8_t kShift = platform::kShiftLeft;
constexpr int kMarked = 1;  // the background of a marked cell
constexpr int kPlain = 2;   // of every other cell

const std::string kCopy = Alt('C');
const std::string kCut = Alt('X');
const std::string kPaste = Alt('V');
const std::string kMarkChannel = Alt('L');
const std::string kUnmark = Alt('U');
const std::string kSemitoneUp = Alt('Q');
const std::string kSemitoneDown = Alt('A');
const std::string kOctaveUp = Alt('W');
const std::string kOctaveDown = Alt('S');

struct Blocks : ::testing::Test {
  void Open() { Press(s, kF2); }
  void Shifted(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) Press(s, key, kShift);
  }
  song::Pattern& Pattern(int number) { return s.tracker.song.Patterns[number]; }
  Cell At(int pattern, int row, int channel) { return CellAt(s.tracker.song, pattern, row, channel); }
  // A phrase in rows 0-15 of channel 0 of pattern 0: notes, an instrument change and a
  // pause, each with an effect byte.
  void SeedPhrase() {
    s.keys().Then([&] {
      for (int row = 0; row < 16; ++row) SetCell(s.tracker.song, 0, row, 0, 25 + row, 0x10 + row);
      SetCell(s.tracker.song, 0, 4, 0, song::kSetInstrumentNote, 0x03);
      SetCell(s.tracker.song, 0, 9, 0, song::kPauseNote, 0);
    });
  }
  // The screen lines whose cells of `channel` have the background given, for lines 0-31.
  std::vector<int> LinesIn(int channel, int background) {
    std::vector<int> lines;
    for (int line = 0; line < 32; ++line) {
      bool all = true;
      for (int column = 0; column < 6; ++column)
        all = all && s.host.BackgroundAt(8 + line, 7 * channel + 9 + column) == background;
      if (all) lines.push_back(line);
    }
    return lines;
  }
  // Every cell of page 0 below the title bar with the mark's background.
  int CellsInMarkColour() {
    int count = 0;
    for (int row = 2; row <= 50; ++row)
      for (int column = 1; column <= 80; ++column) count += s.host.BackgroundAt(row, column) == kMarked;
    return count;
  }
  Session s;
};

std::vector<int> Range(int first, int last) {
  std::vector<int> values;
  for (int v = first; v <= last; ++v) values.push_back(v);
  return values;
}

TEST_F(Blocks, ShiftWithTheMoveKeysMarksFromTheCursorAndMovesAsTheKeysDo) {
  SeedPhrase();
  Open();
  s.keys().Then([&] { EXPECT_EQ(CellsInMarkColour(), 0) << "nothing marked, nothing blue"; });
  PressTimes(s, kDown, 2);
  Press(s, kRight);  // channel 01's effect field
  Shifted(kDown, 3);
  Shifted(kRight);  // on to channel 02
  s.keys().Then([&] {
    const auto& editor = s.tracker.pattern_editor;
    EXPECT_EQ(editor.PatternScroll + editor.CursorLine, 5) << "moved as Down does";
    EXPECT_EQ(editor.CursorChannel, 1);
    EXPECT_EQ(editor.CursorField, 0);
    EXPECT_EQ(LinesIn(0, kMarked), Range(2, 5));
    EXPECT_EQ(LinesIn(1, kMarked), Range(2, 5));
    EXPECT_EQ(CellsInMarkColour(), 4 * 2 * 6) << "four rows of two cells, six columns each";
    EXPECT_EQ(s.host.ForegroundAt(10, 9), 7) << "the note keeps its colour";
    EXPECT_EQ(s.host.BackgroundAt(10, 14), kMarked);
    EXPECT_EQ(s.host.BackgroundAt(10, 15), kPlain) << "the bar between cells is not marked";
    EXPECT_EQ(s.host.BackgroundAt(10, 16), kMarked);
  });
  // Stretching on from the moving corner, back past the anchor.
  Shifted(kUp, 5);
  s.keys().Then([&] {
    EXPECT_EQ(LinesIn(0, kMarked), Range(0, 2));
    EXPECT_EQ(LinesIn(1, kMarked), Range(0, 2));
  });
  // A move without Shift leaves the mark; Shift from elsewhere starts a new one.
  Press(s, kRight);
  Press(s, kRight);
  Shifted(kPgDn);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 32);
    EXPECT_EQ(LinesIn(0, kMarked), std::vector<int>{}) << "rows 32-63 show, the old mark went";
    EXPECT_EQ(LinesIn(2, kMarked), Range(0, 0)) << "rows 0-32 of channel 03: row 32 in view";
    EXPECT_EQ(LinesIn(2, kPlain), Range(1, 31));
  });
  Shifted(kEnd);
  s.keys().Then([&] { EXPECT_EQ(LinesIn(2, kMarked), Range(0, 31)) << "on down to row 63"; });
  Press(s, kUnmark);
  s.Run();
  EXPECT_EQ(CellsInMarkColour(), 0);
  EXPECT_EQ(LinesIn(2, kPlain), Range(0, 31));
}

TEST_F(Blocks, AltLMarksTheChannelThenTheWholePatternAndTheMarkStaysWithItsPattern) {
  Open();
  Press(s, kRight);
  Press(s, kRight);  // channel 02
  Press(s, kMarkChannel);
  s.keys().Then([&] {
    EXPECT_EQ(LinesIn(1, kMarked), Range(0, 31));
    EXPECT_EQ(LinesIn(0, kPlain), Range(0, 31));
    EXPECT_EQ(LinesIn(2, kPlain), Range(0, 31));
  });
  Press(s, kMarkChannel);
  s.keys().Then([&] {
    for (int channel = 0; channel < 9; ++channel)
      EXPECT_EQ(LinesIn(channel, kMarked), Range(0, 31)) << channel;
  });
  Press(s, "+");
  s.keys().Then([&] { EXPECT_EQ(CellsInMarkColour(), 0) << "pattern 1 has no mark"; });
  Press(s, "-");
  s.Run();
  EXPECT_EQ(CellsInMarkColour(), 9 * 32 * 6) << "pattern 0's mark is back with it";
}

TEST_F(Blocks, ACopiedPhraseIsPastedIntoAnotherPatternAtTheCursor) {
  SeedPhrase();
  Open();
  Shifted(kDown, 15);  // rows 0-15 of channel 01
  Press(s, kCopy);
  PressTimes(s, "+", 3);
  Press(s, kHome);
  PressTimes(s, kDown, 8);
  PressTimes(s, kRight, 6);  // channel 04
  Press(s, kPaste);
  s.keys().Then([&] {
    EXPECT_EQ(LinesIn(3, kMarked), Range(8, 23)) << "what was pasted is marked";
    EXPECT_EQ(s.host.TextAt(8 + 8, 7 * 3 + 9, 3), "C-3");
    EXPECT_EQ(s.host.TextAt(8 + 8, 7 * 3 + 13, 2), "10");
    EXPECT_EQ(s.host.TextAt(8 + 12, 7 * 3 + 9, 6), "INS\x0E" "03");
  });
  s.Run();
  for (int row = 0; row < 16; ++row) EXPECT_EQ(At(3, 8 + row, 3), At(0, row, 0)) << row;
  auto expected = std::make_unique<song::Pattern>();
  for (int row = 0; row < 16; ++row)
    for (int byte = 0; byte < 2; ++byte)
      (*expected)[song::CellOffset(8 + row, 3) + byte] = Pattern(0)[song::CellOffset(row, 0) + byte];
  EXPECT_EQ(Pattern(3), *expected) << "nothing else of pattern 3 changed";
  EXPECT_EQ(At(0, 9, 0), (Cell{song::kPauseNote, 0})) << "the copy leaves its pattern as it was";
}

TEST_F(Blocks, ACutBlockIsBlankedAndPastesBack) {
  SeedPhrase();
  Open();
  PressTimes(s, kDown, 2);
  Shifted(kDown, 2);  // rows 2-4
  Press(s, kCut);
  s.keys().Then([&] {
    for (int row = 2; row <= 4; ++row) EXPECT_EQ(At(0, row, 0), Cell{}) << row;
    EXPECT_EQ(s.host.TextAt(10, 9, 6), "\xFA\xFA\xFA \xFA\xFA") << "drawn blank";
    EXPECT_EQ(At(0, 5, 0), (Cell{30, 0x15}));
  });
  Press(s, kEnd);
  Press(s, kPaste);
  s.Run();
  EXPECT_EQ(At(0, 63, 0), (Cell{27, 0x12})) << "the first row of three fits";
  for (int row = 0; row < 63; ++row)
    if (row < 2 || row > 4) {
      EXPECT_EQ(At(0, row, 1), Cell{}) << "nothing spills into the next channel";
    }
}

TEST_F(Blocks, APasteIsClippedToTheLastRowAndChannel) {
  // A block of 16 rows by 3 channels pasted at row 56, channel 08: 8 rows by 2 channels
  // fit; nothing wraps to the top or the first channels.
  s.keys().Then([&] {
    for (int row = 0; row < 16; ++row)
      for (int channel = 0; channel < 3; ++channel)
        SetCell(s.tracker.song, 0, row, channel, 1 + row + 16 * channel, channel);
  });
  Open();
  Shifted(kDown, 15);
  Shifted(kRight, 4);  // channel 03's note field
  Press(s, kCopy);
  Press(s, "+");
  Press(s, kEnd);
  PressTimes(s, kUp, 7);  // row 56
  PressTimes(s, kRight, 10);  // channel 08 (its note field)
  Press(s, kPaste);
  s.Run();
  for (int row = 0; row < 64; ++row)
    for (int channel = 0; channel < 9; ++channel) {
      const bool pasted = row >= 56 && channel >= 7;
      const Cell expected = pasted ? Cell{1 + (row - 56) + 16 * (channel - 7), channel - 7} : Cell{};
      EXPECT_EQ(At(1, row, channel), expected) << "row " << row << ", channel " << channel;
    }
  EXPECT_EQ(s.tracker.pattern_editor.Mark.end_row, 63);
  EXPECT_EQ(s.tracker.pattern_editor.Mark.end_channel, 8);
}

TEST_F(Blocks, NothingToCopyOrPasteChangesNothing) {
  SeedPhrase();
  song::Pattern seeded{};
  s.keys().Then([&] { seeded = Pattern(0); });
  Open();
  Press(s, kPaste);  // nothing was ever copied
  Press(s, kCopy);   // nothing marked: the clipboard stays empty
  Press(s, kCut);
  PressTimes(s, kDown, 20);
  Press(s, kPaste);
  s.Run();
  EXPECT_EQ(Pattern(0), seeded);
  EXPECT_FALSE(s.tracker.pattern_editor.Mark.marked);
  EXPECT_TRUE(s.tracker.history.patterns.undo.empty()) << "no step to take back";
}

struct TransposeCase {
  const char* what;
  std::string key;
  int note;
  int becomes;
};

void PrintTo(const TransposeCase& c, std::ostream* out) { *out << c.what; }

class Transpose : public ::testing::TestWithParam<TransposeCase> {};

// Notes move by the step; a note that would leave C-1 to B-8 stays; what is no note,
// and every effect byte, stays.
TEST_P(Transpose, NotesOnlyAndNeverOffTheKeyboard) {
  const TransposeCase& c = GetParam();
  Session s;
  s.keys().Then([&] {
    SetCell(s.tracker.song, 0, 0, 0, c.note, 0x42);
    SetCell(s.tracker.song, 0, 1, 0, song::kPauseNote, 0);
    SetCell(s.tracker.song, 0, 2, 0, song::kSetInstrumentNote, 0x05);
    SetCell(s.tracker.song, 0, 3, 0, 0, 0xA3);
    SetCell(s.tracker.song, 0, 4, 0, 97, 0);  // a byte from a file that names no note
  });
  Press(s, kF2);
  Press(s, kMarkChannel);
  Press(s, c.key);
  s.Run();
  EXPECT_EQ(CellAt(s.tracker.song, 0, 0, 0), (Cell{c.becomes, 0x42}));
  EXPECT_EQ(CellAt(s.tracker.song, 0, 1, 0), (Cell{song::kPauseNote, 0}));
  EXPECT_EQ(CellAt(s.tracker.song, 0, 2, 0), (Cell{song::kSetInstrumentNote, 0x05}));
  EXPECT_EQ(CellAt(s.tracker.song, 0, 3, 0), (Cell{0, 0xA3}));
  EXPECT_EQ(CellAt(s.tracker.song, 0, 4, 0), (Cell{97, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Transpose,
    ::testing::Values(TransposeCase{"C-1 a semitone up", kSemitoneUp, 1, 2},
                      TransposeCase{"A#8 a semitone up", kSemitoneUp, 95, 96},
                      TransposeCase{"B-8 a semitone up stays", kSemitoneUp, 96, 96},
                      TransposeCase{"C#1 a semitone down", kSemitoneDown, 2, 1},
                      TransposeCase{"C-1 a semitone down stays", kSemitoneDown, 1, 1},
                      TransposeCase{"B-7 an octave up", kOctaveUp, 84, 96},
                      TransposeCase{"C-8 an octave up stays", kOctaveUp, 85, 85},
                      TransposeCase{"C-2 an octave down", kOctaveDown, 13, 1},
                      TransposeCase{"B-1 an octave down stays", kOctaveDown, 12, 12}),
    CaseName());

TEST_F(Blocks, WithoutAMarkTransposeTakesTheChannelFromTheCursorDown) {
  s.keys().Then([&] {
    for (int row = 0; row < 64; ++row)
      for (int channel = 0; channel < 2; ++channel) SetCell(s.tracker.song, 0, row, channel, 40);
  });
  Open();
  PressTimes(s, kDown, 10);
  Press(s, kOctaveUp);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(8 + 10, 9, 3), "D#5") << "redrawn"; });
  Press(s, "+");  // a mark elsewhere is no mark here
  Press(s, kMarkChannel);
  Press(s, "-");
  Press(s, kSemitoneDown);
  s.Run();
  for (int row = 0; row < 64; ++row) {
    EXPECT_EQ(At(0, row, 0).note, row < 10 ? 40 : 51) << row;
    EXPECT_EQ(At(0, row, 1).note, 40) << row;
  }
}

TEST_F(Blocks, TransposingAnEmptyBlockChangesNothing) {
  SeedPhrase();
  Open();
  Press(s, kRight);
  Press(s, kRight);
  Press(s, kMarkChannel);  // channel 02, empty
  Press(s, kSemitoneUp);
  s.Run();
  EXPECT_TRUE(s.tracker.history.patterns.undo.empty());
  EXPECT_EQ(At(0, 0, 0), (Cell{25, 0x10}));
}

struct BlockAction {
  const char* what;
  std::vector<std::pair<std::string, uint8_t>> keys;  // from row 2 of the seeded pattern
};

// Each block action that changes the pattern is one step: one Ctrl+Z takes it back
// whole, one Ctrl+Y does it again.
TEST(BlockUndo, EachActionIsOneStep) {
  const BlockAction actions[] = {
      {"a cut", {{kDown, kShift}, {kDown, kShift}, {kCut, 0}}},
      {"a paste", {{kDown, kShift}, {kCopy, 0}, {kDown, 0}, {kDown, 0}, {kPaste, 0}}},
      {"a paste of a channel into another", {{kMarkChannel, 0}, {kCopy, 0}, {kRight, 0},
                                               {kRight, 0}, {kHome, 0}, {kPaste, 0}}},
      {"a block transposed", {{kDown, kShift}, {kSemitoneUp, 0}}},
      {"a channel transposed", {{kOctaveDown, 0}}},
      {"all channels transposed", {{kMarkChannel, 0}, {kMarkChannel, 0}, {kOctaveUp, 0}}},
  };
  for (const BlockAction& action : actions) {
    SCOPED_TRACE(action.what);
    auto session = std::make_unique<Session>();
    Session& s = *session;
    for (int row = 0; row < 16; ++row)
      for (int channel = 0; channel < 9; ++channel)
        SetCell(s.tracker.song, 0, row, channel, 20 + row + channel, row);
    const song::Pattern seeded = s.tracker.song.Patterns[0];
    song::Pattern edited{};
    Press(s, kF2);
    PressTimes(s, kDown, 2);
    for (const auto& [key, shift] : action.keys) Press(s, key, shift);
    s.keys().Then([&] { edited = s.tracker.song.Patterns[0]; });
    Press(s, Ctrl('Z'));
    s.keys().Then([&] { EXPECT_EQ(s.tracker.song.Patterns[0], seeded); });
    Press(s, Ctrl('Y'));
    s.Run();
    EXPECT_NE(edited, seeded);
    EXPECT_EQ(s.tracker.song.Patterns[0], edited);
  }
}

}  // namespace
}  // namespace wavelorn::testing
