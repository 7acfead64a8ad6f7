// The library browser from the main menu: the list and its scrolling, deleting and
// renaming with the file rewritten at once, the note keys as typed, and the register
// editor.

#include "tracker/instruments/instrument_library.h"

#include <gtest/gtest.h>

#include "tests/instruments/instrument_script.h"
#include "tracker/instruments/naming.h"
#include "tracker/screen/right_aligned.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
// Drives the library browser through scripted sessions and compares screen cells, the bank in
// memory and the bytes of WAVELORN.BNK. The tests start a session with a chosen number of entries,
// queue key presses and slip checks between them with Then; the queue plays out in Run. Checks
// inside Then see the screen at that point of the script, while checks after Run see the final
// state. Locals captured by reference in a Then callback must therefore stay alive until Run
// returns.
const std::string kAltD = Alt('D');
const std::string kAltE = Alt('E');

// Line r (1-30) of the list: number and name.
std::string Line(Session& s, int r) { return s.host.TextAt(14 + r, 30, 19); }
// The line whose name carries the highlight (0 on 7), 0 for none.
int HighlightedLine(Session& s) {
  // Zero can mean none because lines count from 1. The loop goes on after a hit so that a second
  // highlighted line fails the test instead of staying hidden.
  int found = 0;
  for (int r = 1; r <= 30; ++r) {
    if (s.host.ForegroundAt(14 + r, 34) == 0 && s.host.BackgroundAt(14 + r, 34) == 7) {
      EXPECT_EQ(found, 0) << "two highlights";
      found = r;
    }
  }
  return found;
}
// The main menu as it was before F4, but for the highlight that moved to entry 4.
void ExpectTheMenuBack(Session& s, const std::vector<std::string>& menu) {
  // ChangedRows gives the rows that differ from the snapshot, so equality with rows 16 and 19 says
  // two things at once: both of them changed, and no other row did.
  const std::string changed = ChangedRows(s.host, menu);
  EXPECT_EQ(changed, s.host.Dump(16, 16) + s.host.Dump(19, 19));
  EXPECT_EQ(s.host.BackgroundAt(19, 26), 1);
}
// Three columns of number, a space and the name padded to 15 make 19 characters, the width Line
// reads. Cutting the first 4 characters leaves the padded name alone.
std::string Entry(int n) { return screen::RightAligned(n, 3) + " " + LibraryName(n); }

TEST(InstrumentLibrary, AnEmptyLibrarySaysSoAndReturns) {
  LibrarySession s(-1);  // none on disk: start-up leaves an empty one
  // The snapshot can only be taken once the script runs, so the callbacks share a vector that is
  // filled first and compared later.
  const auto menu = std::make_shared<std::vector<std::string>>();
  s.keys().Then([&] { *menu = Snapshot(s.host); });
  Press(s, kF4);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(16, 2, 43), "There are no instruments in the bank file!!");
    EXPECT_EQ(s.host.ForegroundAt(16, 2), 15);
    EXPECT_TRUE(s.host.BlinkAt(16, 2));
    EXPECT_EQ(s.host.TextAt(11, 29, 23), "**Instruments Library**");
  });
  Press(s, "x");
  s.keys().Then([&] { ExpectTheMenuBack(s, *menu); });
  s.Run();
}

// Thirty lines show forty entries, so the highlight first travels down the lines and then stays on
// the last one while the entries move up beneath it.
TEST(InstrumentLibrary, FortyEntriesScrollUnderTheHighlight) {
  LibrarySession s(40);
  Press(s, kF4);
  s.keys().Then([&] {
    EXPECT_EQ(Line(s, 1), Entry(1));
    EXPECT_EQ(Line(s, 30), Entry(30));
    EXPECT_EQ(s.host.TextAt(13, 2, 17), "Instruments: 40  ");
    EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 3 ");
    EXPECT_EQ(HighlightedLine(s), 1);
  });
  Press(s, kUp);  // entry 1: nothing above
  PressTimes(s, kDown, 29);
  s.keys().Then([&] {
    EXPECT_EQ(HighlightedLine(s), 30);
    EXPECT_EQ(Line(s, 1), Entry(1));
  });
  Press(s, kDown);
  s.keys().Then([&] {
    EXPECT_EQ(HighlightedLine(s), 30);
    EXPECT_EQ(Line(s, 1), Entry(2));
    EXPECT_EQ(Line(s, 30), Entry(31));
    EXPECT_EQ(s.host.ForegroundAt(44, 34), 0);
    EXPECT_EQ(s.host.ForegroundAt(43, 34), 11);
  });
  PressTimes(s, kDown, 20);  // stops on entry 40
  s.keys().Then([&] { EXPECT_EQ(Line(s, 30), Entry(40)); });
  PressTimes(s, kUp, 30);
  s.Run();
  EXPECT_EQ(HighlightedLine(s), 1);
  EXPECT_EQ(Line(s, 1), Entry(10));
  EXPECT_EQ(s.tracker.instrument_editors.LibraryTop, 9);
}

TEST(InstrumentLibrary, AShortLibraryStillShowsThirtyNumberedLines) {
  LibrarySession s(3);
  Press(s, kF4);
  // Two steps reach entry 3 and the other three must do nothing: the highlight stops at the last
  // entry, not at the last numbered line.
  PressTimes(s, kDown, 5);
  s.Run();
  EXPECT_EQ(HighlightedLine(s), 3);
  EXPECT_EQ(Line(s, 4), "  4                ");
  EXPECT_EQ(Line(s, 30), " 30                ");
}

TEST(InstrumentLibrary, DeletingRenumbersAndWritesTheFile) {
  struct Case {
    int downs;          // from entry 1
    int highlighted;    // line afterwards
    std::string shown;  // on that line
  };
  const Case cases[] = {
      {4, 5, Entry(6).substr(4)},  // entry 5 of 8: the former 6 moves up under it
      {7, 7, Entry(7).substr(4)},  // the last of 8: the highlight moves up
  };
  for (const Case& c : cases) {
    LibrarySession s(8);
    Press(s, kF4);
    PressTimes(s, kDown, c.downs);
    Press(s, kAltD);
    s.Run();
    EXPECT_EQ(HighlightedLine(s), c.highlighted);
    EXPECT_EQ(s.host.TextAt(14 + c.highlighted, 34, 15), c.shown);
    // The slot behind the last entry is cleared to NUL characters, not to blanks, and the line
    // shows them as they are.
    EXPECT_EQ(Line(s, 8), "  8 " + std::string(15, '\0')) << "the emptied slot";
    EXPECT_EQ(s.host.TextAt(13, 2, 16), "Instruments: 7  ");
    const Bytes file = s.Library();
    EXPECT_EQ(FileCount(file), 7);
    // Only the count at the front drops to 7. The file stays at 2 + 27 * 8 = 218 bytes, so its
    // length says nothing about how many entries are valid.
    EXPECT_EQ(file.size(), LibraryFile(8).size()) << "the file keeps its length";
    for (int n = 1; n <= 7; ++n) {
      // Entry c.downs + 1 was deleted, so numbers below it keep their entry and the others take
      // the next one. With 4 downs, number 4 is still the old 4, while 5 is the old 6 and 7 the
      // old 8.
      const int was = n < c.downs + 1 ? n : n + 1;
      EXPECT_EQ(FileName(file, n), LibraryName(was)) << n;
      EXPECT_EQ(FileSound(file, n), LibrarySound(was)) << n;
    }
  }
}

TEST(InstrumentLibrary, ADeleteThatCannotBeWrittenIsReportedAndKeptInMemory) {
  LibrarySession s(3);
  // The file becomes read-only when the script starts, after the session has put it on disk, so
  // only the rewrite fails.
  s.keys().Then([&] { s.failing.read_only.insert("WAVELORN.BNK"); });
  Press(s, kF4);
  Press(s, kAltD);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(24, 26, 27), "Error saving WAVELORN.BNK!?"); });
  Press(s, "x");
  s.Run();
  // The deletion is not rolled back when the write fails: memory holds two entries while the file
  // still holds three.
  EXPECT_EQ(s.tracker.bank.BankCount, 2);
  EXPECT_EQ(Line(s, 1), "  1 " + LibraryName(2)) << "the browser goes on";
  EXPECT_EQ(s.Library(), LibraryFile(3)) << "the file keeps what it had";
}

TEST(InstrumentLibrary, DeletingTheOnlyEntryReturnsToTheMenu) {
  LibrarySession s(1);
  const auto menu = std::make_shared<std::vector<std::string>>();
  s.keys().Then([&] { *menu = Snapshot(s.host); });
  Press(s, kF4);
  Press(s, kAltD);
  // No key follows ALT-D: with nothing left to show, the browser has to return to the menu by
  // itself.
  s.keys().Then([&] { ExpectTheMenuBack(s, *menu); });
  s.Run();
  EXPECT_EQ(s.tracker.bank.BankCount, 0);
  EXPECT_EQ(FileCount(s.Library()), 0);
  // The count is 0, yet the length of one entry remains: 2 + 27 = 29 bytes.
  EXPECT_EQ(s.Library().size(), 29u);
}

TEST(InstrumentLibrary, TheCountLineLosesItsSecondDigit) {
  LibrarySession s(10);
  Press(s, kF4);
  Press(s, kAltD);
  s.Run();
  // The trailing blanks are part of the check. The digits stand in columns 15 and 16, so a 9
  // written over "10" without a blank behind it would read as 90.
  EXPECT_EQ(s.host.TextAt(13, 2, 16), "Instruments: 9  ");
  EXPECT_EQ(Line(s, 1), "  1 " + LibraryName(2));
}

TEST(InstrumentLibrary, RenameKeepsFifteenCharactersAndEmptyOrEscKeepTheOldName) {
  struct Case {
    std::vector<std::string> keys;  // after ALT-E on entry 2
    std::string name;
    bool written;
  };
  // The old name is "SOUND 2", 7 characters, so 8 of the typed ones fit in the first case and 7
  // backspaces empty the field in the others. An empty field or Esc restores the old name and
  // writes no file.
  const Case cases[] = {
      {{"Bright brass ensemble", kEnter}, "SOUND 2Bright b", true},  // typed after the old name
      {{kHome, kEnd, std::string(7, '\b'), "Bright brass ensemble", kEnter},
       "Bright brass en",
       true},
      {{std::string(7, '\b'), kEnter}, LibraryName(2), false},
      {{std::string(7, '\b'), "Bells", kEsc}, LibraryName(2), false},
  };
  for (const Case& c : cases) {
    LibrarySession s(3);
    Press(s, kF4);
    Press(s, kDown);
    Press(s, kAltE);
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(16, 34, 7), "SOUND 2");
      EXPECT_EQ(s.host.BackgroundAt(16, 34), 7);
      EXPECT_TRUE(s.host.screen.cursor_visible());
      // The name starts in column 34 and loses its padding for editing, so the cursor stands at 34
      // + 7 = 41, not behind all 15 stored characters.
      EXPECT_EQ(s.host.screen.cursor_column(), 41) << "after the cleaned name";
    });
    for (const std::string& key : c.keys) {
      // Strings longer than two characters are text and go in one character at a time. Shorter
      // ones are sent whole, so that a special key is not split.
      if (key.size() > 2) {
        for (char ch : key) Press(s, std::string(1, ch));
      } else {
        Press(s, key);
      }
    }
    s.Run();
    EXPECT_EQ(s.tracker.bank.BankNames[2], c.name);
    // Seventeen columns are read, two more than a name has, to catch leftovers of the edit field
    // in columns 49 and 50.
    EXPECT_EQ(s.host.TextAt(16, 34, 17), c.name + "  ");
    EXPECT_EQ(HighlightedLine(s), 2);
    EXPECT_EQ(s.host.BackgroundAt(16, 49), 0) << "no cell of the field left behind";
    EXPECT_EQ(s.host.BackgroundAt(16, 50), 0);
    EXPECT_EQ(FileName(s.Library(), 2), c.name);
    EXPECT_EQ(s.failing.commits, c.written ? 1 : 0);
  }
}

TEST(InstrumentLibrary, NoteKeysAreComparedAsTyped) {
  LibrarySession s(2);
  Press(s, kF4);
  size_t from = 0;
  // Marks how many chip writes exist so far, so that those made before the notes are not counted.
  s.keys().Then([&] { from = s.writes().size(); });
  PressEach(s, "qwe");
  s.keys().Then([&] {
    EXPECT_EQ(s.writes().size(), from) << "lower-case letters sound nothing";
    from = s.writes().size();
  });
  PressEach(s, "Q2[=]");
  s.Run();
  // The slice starts after the lower-case keys and holds only what the five accepted keys sent.
  const RegisterWrites writes = RegisterValues(s.writes(), from);
  EXPECT_TRUE(Contains(writes, LoadOfChannels0To3(s.tracker, LibrarySound(1))));
  const std::vector<NoteStart> starts = NoteStarts(writes);
  ASSERT_EQ(starts.size(), 5u);
  // Notes 37 (C), 38 (C#), 54 (F), 55 (F#), 56 (G) on channels 1, 2, 0, 1, 2.
  EXPECT_EQ(starts[0], (NoteStart{1, 363 & 0xFF, 32 + 1 + 4 * 3}));
  EXPECT_EQ(starts[1], (NoteStart{2, 385 & 0xFF, 32 + 1 + 4 * 3}));
  EXPECT_EQ(starts[2], (NoteStart{0, 485 & 0xFF, 32 + 1 + 4 * 4}));
  EXPECT_EQ(starts[4], (NoteStart{2, 544 & 0xFF, 32 + 2 + 4 * 4}));
}

TEST(InstrumentLibrary, EditingTheSoundRewritesTheFileAndRenamesTheSongsInstruments) {
  LibrarySession s(4);
  song::Instrument edited = LibrarySound(3);
  edited[0] |= 0x80;
  s.keys().Then([&] {
    // The song holds the sound that entry 3 will have only after the edit, so its name can match
    // the library only if the names are worked out again.
    s.tracker.song.InstrumentTable[7] = edited;
    instruments::NameInstruments(s.tracker);
  });
  Press(s, kF4);
  PressTimes(s, kDown, 2);
  const auto before = std::make_shared<std::vector<std::string>>();
  s.keys().Then([&] { *before = Snapshot(s.host); });
  Press(s, kEnter);
  Press(s, kEsc);  // unchanged: the file is written all the same
  s.keys().Then([&] {
    EXPECT_EQ(s.failing.commits, 1);
    EXPECT_EQ(ChangedRows(s.host, *before), "") << "the browser's screen is back";
  });
  Press(s, kEnter);
  // More steps than needed bring the register editor to its first parameter, where + sets bit 0x80
  // of the first byte.
  PressTimes(s, kUp, 30);
  PressEach(s, "+");
  Press(s, kEnter);
  s.Run();
  EXPECT_EQ(s.failing.commits, 2);
  EXPECT_EQ(FileSound(s.Library(), 3), edited);
  EXPECT_EQ(FileName(s.Library(), 3), LibraryName(3)) << "the name stays";
  EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[7], "SOUND 3        (03)");
  EXPECT_EQ(HighlightedLine(s), 3);
}

// The register editor can start the song (F5) or stop it (a note key). Putting the
// browser's screen back used to bring back its status line as well: a playing song's
// numbers stood without their labels, a stopped song's numbers stayed on.
TEST(InstrumentLibrary, AfterTheRegisterEditorTheStatusLineSaysWhetherTheSongPlays) {
  struct Case {
    bool playing_before;
    std::string editor_key;
    bool playing_after;
  };
  // Each case starts in one state and lets a key inside the register editor flip it, so a status
  // line restored from before the editor would be wrong in both.
  const Case cases[] = {{false, kF5, true}, {true, "Q", false}};
  for (const Case& c : cases) {
    LibrarySession s(2);
    Press(s, kF4);
    if (c.playing_before) Press(s, kF5);
    Press(s, kEnter);
    Press(s, c.editor_key);
    s.keys().Wait(1);
    Press(s, kEsc);
    s.Run();
    ASSERT_EQ(s.tracker.playback.IsPlaying, c.playing_after ? 1 : 0) << c.editor_key;
    if (c.playing_after) {
      EXPECT_EQ(s.host.TextAt(50, 1, 10), " Sequence:") << c.editor_key;
      EXPECT_EQ(s.host.BackgroundAt(50, 1), 2) << c.editor_key;
    } else {
      EXPECT_EQ(s.host.RowText(50), std::string(80, ' ')) << c.editor_key;
      EXPECT_EQ(s.host.BackgroundAt(50, 11), 0) << c.editor_key;
    }
  }
}

TEST(InstrumentLibrary, ReopensOnTheEntryLastSelected) {
  LibrarySession s(40);
  Press(s, kF4);
  PressTimes(s, kDown, 33);
  Press(s, kEsc);
  Press(s, kF4);
  s.Run();
  EXPECT_EQ(HighlightedLine(s), 30);
  EXPECT_EQ(s.host.TextAt(44, 30, 19), Entry(34));
}

TEST(InstrumentLibrary, FunctionKeysLeaveForTheOtherCommands) {
  ExpectFunctionKeysLeave(kInstrumentLibraryCommand,
                          [](Tracker& tracker) { instruments::InstrumentLibrary(tracker); });
}

}  // namespace
}  // namespace wavelorn::testing
