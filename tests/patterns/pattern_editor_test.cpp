// The pattern editor driven by keys from the main menu: note and effect entry, moving
// and scrolling, rows inserted and deleted, and what survives between visits.

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
constexpr uint8_t kShift = platform::kShiftLeft;

// Each test queues its whole key script first and then lets s.Run() play it against the program.
// Callbacks given to s.keys().Then run at their place in that script, so they can prepare song
// data before F2 or check the screen between two keys; plain expectations after Run see only the
// final state. Rows and channels count from 0 here, although the screen and the test comments call
// the first channel 01.
struct PatternEditor : ::testing::Test {
  // Opens the editor from the menu with F2.
  void Open() { Press(s, kF2); }
  // The pattern comes last and defaults to 0, unlike in CellAt and testing::SetCell, which take it
  // before the row. Note numbers count semitones from 1 for C-1, so C-3 is 25, C-4 is 37 and B-8
  // is 96.
  int Note(int row, int channel, int pattern = 0) {
    return CellAt(s.tracker.song, pattern, row, channel).note;
  }
  int Effect(int row, int channel, int pattern = 0) {
    return CellAt(s.tracker.song, pattern, row, channel).effect;
  }
  // Writes straight into the song without drawing, so a pattern already on screen keeps showing
  // the old cell until something redraws it. The name must be qualified because this member hides
  // the free function.
  void SetCell(int row, int channel, int note, int effect, int pattern = 0) {
    testing::SetCell(s.tracker.song, pattern, row, channel, note, effect);
  }
  // Pattern row shown on screen row 8 + line.
  std::string RowNumber(int line) { return s.host.TextAt(8 + line, 6, 2); }
  // Cells are 7 columns apart and start at column 9, so channel 8 has its note at column 65. The
  // argument is a screen line, not a pattern row: after scrolling, row r is on line r -
  // PatternScroll.
  std::string NoteArea(int line, int channel) {
    return s.host.TextAt(8 + line, 7 * channel + 9, 3);
  }
  // Six columns cover the cell: three for the note, one for a sign or blank before the effect, and
  // two for the hex digits. The effect digits of channel 0 are therefore at columns 13 and 14.
  std::string CellText(int line, int channel) {
    return s.host.TextAt(8 + line, 7 * channel + 9, 6);
  }
  void ExpectCursor(int row, int column) {
    EXPECT_TRUE(s.host.screen.cursor_visible());
    EXPECT_EQ(s.host.screen.cursor_row(), row);
    EXPECT_EQ(s.host.screen.cursor_column(), column);
  }
  Session s;
};

TEST_F(PatternEditor, FirstVisitShowsPatternZeroAtOctaveThree) {
  Open();
  s.Run();
  EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #0   ");
  EXPECT_EQ(s.host.TextAt(3, 71, 9), "Octave #3");
  EXPECT_EQ(s.host.ForegroundAt(3, 2), 7);
  EXPECT_EQ(s.host.BackgroundAt(3, 71), 0);
  EXPECT_EQ(s.host.TextAt(3, 26, 27), "P A T T E R N   E D I T O R");
  EXPECT_EQ(RowNumber(0), " 0");
  EXPECT_EQ(RowNumber(31), "31");
  EXPECT_EQ(CellText(0, 0), "\xFA\xFA\xFA \xFA\xFA");
  EXPECT_EQ(s.host.TextAt(8, 74, 6), " 0   0") << "order column drawn";
  ExpectCursor(8, 9);
  EXPECT_EQ(s.host.screen.cursor_first_scan_line(), 0);
  EXPECT_EQ(s.host.screen.cursor_last_scan_line(), 6);
}

TEST_F(PatternEditor, MelodyAcrossTheOctaveBoundary) {
  // Planted before the editor opens, so that the first note typed lands on a cell that already has
  // an effect.
  s.keys().Then([&] { SetCell(0, 0, 0, 0x12); });
  Open();
  // The 22 piano keys in order at octave 3: C-3 up to A-4.
  PressEach(s, "q2w3er5t6y7ui9o0p[=]\b\\");
  // The 22 keys have filled rows 0 to 21, so this octave change applies to row 22, where Q now
  // gives 37 instead of 25.
  Press(s, "*");
  PressEach(s, "Q");  // octave 4
  PressEach(s, "//");
  PressEach(s, "I");  // octave 2, upper row: C-3 again
  s.Run();
  const char* names[] = {"C-3", "C#3", "D-3", "D#3", "E-3", "F-3", "F#3", "G-3",
                         "G#3", "A-3", "A#3", "B-3", "C-4", "C#4", "D-4", "D#4",
                         "E-4", "F-4", "F#4", "G-4", "G#4", "A-4"};
  for (int row = 0; row < 22; ++row) {
    EXPECT_EQ(Note(row, 0), 25 + row) << row;
    EXPECT_EQ(NoteArea(row, 0), names[row]) << row;
  }
  EXPECT_EQ(Effect(0, 0), 0x12) << "a note leaves the effect byte alone";
  EXPECT_EQ(CellText(0, 0),
            "C-3\x18"
            "12");
  EXPECT_EQ(Note(22, 0), 37);
  EXPECT_EQ(NoteArea(22, 0), "C-4");
  EXPECT_EQ(Note(23, 0), 25);
  EXPECT_EQ(s.host.TextAt(3, 71, 9), "Octave #2");
  ExpectCursor(8 + 24, 9);
}

TEST_F(PatternEditor, OctaveLimitsAndTheKeysAboveB8) {
  Open();
  // Five presses go from 3 to 8 and the other two must change nothing.
  PressTimes(s, "*", 7);  // 3 up to 8, then ignored
  // U is the twelfth piano key, so at octave 8 it gives 7 * 12 + 12 = 96. The keys after it would
  // start at 97, past the last named note.
  PressEach(s, "U");      // B-8, the highest named note
  PressEach(s, "I9\\");   // above B-8: ignored, the cursor stays
  s.Run();
  EXPECT_EQ(s.tracker.CurrentOctave, 8);
  EXPECT_EQ(s.host.TextAt(3, 71, 9), "Octave #8");
  EXPECT_EQ(Note(0, 0), 96);
  EXPECT_EQ(NoteArea(0, 0), "B-8");
  EXPECT_EQ(Note(1, 0), 0);
  EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 1);

  Session low;
  Press(low, kF2);
  // Two presses reach octave 1 and two more must be ignored; Q then stores note 1, the lowest
  // there is.
  PressTimes(low, "/", 4);
  Press(low, "Q");
  low.Run();
  EXPECT_EQ(low.tracker.CurrentOctave, 1);
  EXPECT_EQ(low.tracker.song.Patterns[0][0], 1) << "C-1";
}

TEST_F(PatternEditor, NoteOnTheLastRowRedrawsAndTheCursorStays) {
  Open();
  Press(s, kEnd);
  s.keys().Then([&] { SetCell(40, 5, 37, 0); });  // changed behind the editor's back
  Press(s, " ");
  s.keys().Then([&] {
    EXPECT_EQ(NoteArea(40 - 32, 5), "\xFA\xFA\xFA") << "Space on row 63 redraws nothing";
    EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 31);
  });
  Press(s, "Q");
  s.Run();
  EXPECT_EQ(Note(63, 0), 25);
  EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 31);
  EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 32);
  EXPECT_EQ(NoteArea(40 - 32, 5), "C-4") << "the rows were redrawn";
  ExpectCursor(39, 9);
}

TEST_F(PatternEditor, EffectDigitEntry) {
  struct Case {
    int effect_before;
    std::vector<std::pair<std::string, uint8_t>> keys;  // key and shift flags
    int effect_after;
    std::string shown;
  };
  // A digit pushes the old low digit up and takes its place, and the old high digit drops out: F
  // typed on 3A gives AF. Two digits thus replace the whole byte, as 1 and 2 do on 00.
  const Case cases[] = {
      {0x00,
       {{"1", 0}, {"2", 0}},
       0x12,
       "\x18"
       "12"},
      {0x3A, {{"F", 0}}, 0xAF, " AF"},
      {0x00, {{"c", 0}, {"5", 0}}, 0xC5, " C5"},
      {0x07, {{"5", kShift}}, 0x75, " 75"},  // Shift does not stop a digit other than 0
      {0x45,
       {{"q", 0}, {"/", 0}},
       0x45,
       "\x0E"
       "45"},  // not hexadecimal
  };
  for (const Case& c : cases) {
    Session fresh;
    // Byte 1 of the pattern is the effect of row 0, channel 0; byte 0 before it is the note.
    fresh.keys().Then(
        [&] { fresh.tracker.song.Patterns[0][1] = static_cast<uint8_t>(c.effect_before); });
    Press(fresh, kF2);
    Press(fresh, kRight);
    for (const auto& [key, shift] : c.keys) Press(fresh, key, shift);
    fresh.Run();
    EXPECT_EQ(fresh.tracker.song.Patterns[0][1], c.effect_after) << c.effect_before;
    // Column 12 is included because the sign before the digits changes with the effect: 12 and 45
    // have one, while AF, C5 and 75 have a blank.
    EXPECT_EQ(fresh.host.TextAt(8, 12, 3), c.shown) << c.effect_before;
    EXPECT_EQ(fresh.tracker.pattern_editor.CursorLine, 0) << "the cursor does not move";
    EXPECT_EQ(fresh.host.screen.cursor_column(), 13) << "on the first hex digit";
  }
}

TEST_F(PatternEditor, InstrumentPauseAndBlankKeys) {
  s.keys().Then([&] {
    // Every row starts as C-4 with effect 35, so an untouched byte can be told from a blanked one.
    for (int row = 0; row < 6; ++row) SetCell(row, 0, 37, 0x35);
  });
  Open();
  Press(s, kRight);       // effect field
  Press(s, "I", kShift);  // 128, the effect byte stays
  Press(s, kDown);
  Press(s, "P", kShift);  // 127 and 0
  Press(s, kLeft);        // note field, row 1
  Press(s, kDown);
  Press(s, " ");  // note byte of row 2 blanked, down to row 3
  // The full stop blanks only the byte under the cursor and moves down: the note on row 3 here,
  // then the effect on row 4, whose note 37 must survive.
  Press(s, ".");  // note byte of row 3 blanked
  Press(s, kRight);
  Press(s, ".");  // effect byte of row 4 blanked
  Press(s, kLeft);
  // The cursor has reached row 5. P is the seventeenth piano key, so at octave 3 it gives 24 + 17
  // = 41.
  Press(s, "P");  // without Shift, a note: E-4
  s.Run();
  EXPECT_EQ(Note(0, 0), 128);
  EXPECT_EQ(Effect(0, 0), 0x35);
  EXPECT_EQ(CellText(0, 0),
            "INS\x0E"
            "35");
  EXPECT_EQ(Note(1, 0), 127);
  EXPECT_EQ(Effect(1, 0), 0);
  EXPECT_EQ(CellText(1, 0), "PAUSE ");
  EXPECT_EQ(Note(2, 0), 0);
  EXPECT_EQ(Effect(2, 0), 0x35);
  EXPECT_EQ(CellText(2, 0),
            "\xFA\xFA\xFA\x0E"
            "35");
  EXPECT_EQ(Note(3, 0), 0);
  EXPECT_EQ(Note(4, 0), 37);
  EXPECT_EQ(Effect(4, 0), 0);
  EXPECT_EQ(CellText(4, 0), "C-4 \xFA\xFA");
  EXPECT_EQ(Note(5, 0), 41);
  EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 6);
}

TEST_F(PatternEditor, InsertAndDeleteRows) {
  // Every cell holds its row + 1 as note and its channel + 1 as effect, so each move can
  // be read off. The cursor stands in channel 03 on row 10, or on row 63.
  constexpr std::array<int, 7> kRows = {8, 9, 10, 11, 12, 62, 63};
  using Notes = std::array<int, 7>;  // the notes of those rows
  struct Case {
    const char* what;
    std::string key;
    uint8_t shift;
    bool to_last_row;
    bool all_channels;
    Notes moved;  // in a channel that moved
  };
  // The old row 10, note 11, moves to row 11 and everything below follows; note 64 falls off the
  // end of the pattern.
  const Notes inserted_at_10 = {9, 10, 0, 11, 12, 62, 63};
  // Row 10 takes note 12 from row 11, row 62 takes 64, and row 63 is left blank.
  const Notes deleted_at_10 = {9, 10, 12, 13, 14, 64, 0};
  // With no rows below to move, inserting and deleting come to the same thing on row 63: its own
  // note 64 is lost.
  const Notes last_row_blanked = {9, 10, 11, 12, 13, 63, 0};
  const Notes unmoved = {9, 10, 11, 12, 13, 63, 64};
  const Case cases[] = {
      {"Ins", kIns, 0, false, false, inserted_at_10},
      {"Shift+Ins", kIns, kShift, false, true, inserted_at_10},
      {"Shift+0", "0", kShift, false, true, inserted_at_10},
      {"Del", kDel, 0, false, false, deleted_at_10},
      {"Shift+Del", kDel, kShift, false, true, deleted_at_10},
      {"Shift+.", ".", kShift, false, true, deleted_at_10},
      {"Ins on row 63", kIns, 0, true, false, last_row_blanked},
      {"Shift+Del on row 63", kDel, kShift, true, true, last_row_blanked},
  };
  // A blank cell has no effect either; every other keeps its channel's.
  const auto cells = [&](const Notes& notes, int channel) {
    std::array<Cell, 7> out;
    for (size_t i = 0; i < notes.size(); ++i) out[i] = {notes[i], notes[i] ? channel + 1 : 0};
    return out;
  };
  for (const Case& c : cases) {
    Session fresh;
    fresh.keys().Then([&] {
      for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 9; ++channel)
          testing::SetCell(fresh.tracker.song, 0, row, channel, row + 1, channel + 1);
    });
    Press(fresh, kF2);
    // Each channel has two stops, note and effect, so four steps from channel 01's note field end
    // on channel 03's note field.
    PressTimes(fresh, kRight, 4);  // channel 03
    if (c.to_last_row) {
      Press(fresh, kEnd);
    } else {
      PressTimes(fresh, kDown, 10);
    }
    Press(fresh, c.key, c.shift);
    fresh.Run();
    // Channel index 2 has the cursor; 0 and 8 are the outermost channels and show whether the move
    // stayed in one channel or reached all of them.
    for (int channel : {0, 2, 8}) {
      std::array<Cell, 7> now;
      for (size_t i = 0; i < kRows.size(); ++i)
        now[i] = CellAt(fresh.tracker.song, 0, kRows[i], channel);
      const bool moved = c.all_channels || channel == 2;
      EXPECT_EQ(now, cells(moved ? c.moved : unmoved, channel))
          << c.what << ", channel " << channel + 1;
    }
    const int cursor_row = c.to_last_row ? 63 : 10;
    const int line = cursor_row - fresh.tracker.pattern_editor.PatternScroll;
    EXPECT_EQ(fresh.tracker.pattern_editor.CursorLine, line) << c.what << ": the cursor stays";
    const std::string redrawn = fresh.host.TextAt(8 + line, 7 * 2 + 9, 3);
    // Index 2 of the list is row 10 and index 6 is row 63, the two cursor rows. Only a delete on
    // row 10 leaves a note there, 12, which is shown as B-1.
    EXPECT_EQ(redrawn, c.moved[c.to_last_row ? 6 : 2] == 0 ? "\xFA\xFA\xFA" : "B-1") << c.what;
  }
}

TEST_F(PatternEditor, MovingAndScrolling) {
  Open();
  PressTimes(s, kDown, 31);
  s.keys().Then([&] {
    EXPECT_EQ(RowNumber(0), " 0");
    ExpectCursor(39, 9);
  });
  Press(s, kDown);  // past line 31: the pattern scrolls
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 1);
    EXPECT_EQ(RowNumber(0), " 1");
    EXPECT_EQ(RowNumber(31), "32");
    EXPECT_EQ(s.host.TextAt(8, 8, 1), "\x18");
    EXPECT_EQ(s.host.TextAt(39, 8, 1), "\x19");
    ExpectCursor(39, 9);
  });
  PressTimes(s, kUp, 32);  // to line 0, then scrolls back
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 0);
    EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 0);
    EXPECT_EQ(s.host.TextAt(8, 8, 1), "\xB3");
  });
  Press(s, kUp);  // row 0: ignored
  PressTimes(s, kDown, 10);
  Press(s, kPgDn);
  s.keys().Then([&] {
    EXPECT_EQ(RowNumber(0), "32");
    EXPECT_EQ(RowNumber(31), "63");
    EXPECT_EQ(s.tracker.pattern_editor.PatternScroll + s.tracker.pattern_editor.CursorLine, 42);
    EXPECT_EQ(s.host.TextAt(39, 8, 1), "\xB3");
    ExpectCursor(18, 9);
  });
  Press(s, kPgUp);
  s.keys().Then([&] {
    EXPECT_EQ(RowNumber(0), " 0");
    EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 10);
  });
  Press(s, kEnd);
  Press(s, kDown);  // row 63: ignored
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 32);
    ExpectCursor(39, 9);
  });
  Press(s, kHome);
  s.Run();
  EXPECT_EQ(s.tracker.pattern_editor.PatternScroll, 0);
  EXPECT_EQ(RowNumber(0), " 0");
  ExpectCursor(8, 9);
}

TEST_F(PatternEditor, ChannelsAndFieldsStopAtTheEdges) {
  Open();
  Press(s, kLeft);  // channel 01's note field: ignored
  s.keys().Then([&] { ExpectCursor(8, 9); });
  Press(s, kRight);
  s.keys().Then([&] { ExpectCursor(8, 13); });
  // Nine channels with two fields make 18 stops. The cursor is on the second, so 16 presses reach
  // the last and the other four must be ignored.
  PressTimes(s, kRight, 20);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.pattern_editor.CursorChannel, 8);
    EXPECT_EQ(s.tracker.pattern_editor.CursorField, 1);
    ExpectCursor(8, 7 * 8 + 13);
  });
  Press(s, kLeft);
  s.Run();
  ExpectCursor(8, 7 * 8 + 9);
}

TEST_F(PatternEditor, PatternsFromZeroToFortyNine) {
  s.keys().Then([&] {
    SetCell(0, 0, 37, 0, 1);
    SetCell(0, 0, 49, 0, 49);
  });
  Open();
  Press(s, "-");  // pattern 0: ignored
  Press(s, "+");
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #1   ");
    EXPECT_EQ(NoteArea(0, 0), "C-4");
  });
  // Setting the number directly saves pressing + eight times; the next key counts on from it and
  // redraws.
  s.keys().Then([&] { s.tracker.pattern_editor.CurrentPattern = 9; });
  Press(s, "+");
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #10  "); });
  Press(s, "-");
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #9   ") << "the blanks wipe the longer number";
    s.tracker.pattern_editor.CurrentPattern = 48;
  });
  // The first press reaches 49, the highest pattern, and the second must be ignored.
  PressTimes(s, "+", 2);
  s.Run();
  EXPECT_EQ(s.tracker.pattern_editor.CurrentPattern, 49);
  EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #49  ");
  EXPECT_EQ(NoteArea(0, 0), "C-5");
  EXPECT_EQ(Note(0, 0, 49), 49);
}

TEST_F(PatternEditor, ExtendedKeyCodesAreNotUpperCased) {
  s.keys().Then([&] { SetCell(2, 0, 37, 0); });
  Open();
  Press(s, kDown);
  // An extended key carries a scan code, not a character. Ctrl+Left has the value of a small s,
  // and capital S is the value of Del, so upper-casing it would delete row 1 and pull the C-4 up
  // from row 2.
  Press(s, platform::ExtendedKey(
               platform::kScanCtrlLeft));  // Ctrl+Left: its code upper-cased would be Del
  s.Run();
  EXPECT_EQ(Note(1, 0), 0);
  EXPECT_EQ(Note(2, 0), 37) << "no row was deleted";
  EXPECT_EQ(s.tracker.pattern_editor.CursorLine, 1);
}

TEST_F(PatternEditor, PositionsSurviveUntilTheNextVisit) {
  Open();
  // Seven steps at two per channel end on the effect field of channel index 3, column 7 * 3 + 13 =
  // 34.
  PressTimes(s, kRight, 7);  // channel 04, effect field
  PressTimes(s, kDown, 5);
  PressEach(s, "+**");
  Press(s, kTab);
  // Moves the order cursor off its first line, so that the check after the second visit can tell a
  // reset cursor from one that never moved.
  PressTimes(s, kDown, 3);
  Press(s, kPgDn);
  Press(s, kTab);
  Press(s, kEsc);
  s.keys().Then(
      [&] { EXPECT_EQ(s.host.TextAt(16, 26, 28), s.tracker.menu.MenuTexts[1]) << "menu back"; });
  Press(s, kF2);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #1   ");
    EXPECT_EQ(s.host.TextAt(3, 71, 9), "Octave #5");
    ExpectCursor(8 + 5, 7 * 3 + 13);
    EXPECT_EQ(s.host.TextAt(8, 74, 2), "25") << "the order column keeps its scroll";
  });
  Press(s, kTab);
  s.Run();
  ExpectCursor(8, 79);  // the order cursor starts on the first line again
}

}  // namespace
}  // namespace wavelorn::testing
