// The instruments editor from the main menu: the list, the highlight, saving into and
// loading from the library, the register editor and back, and the keys that leave.

#include "tracker/instruments/instruments_editor.h"

#include <gtest/gtest.h>

#include "tests/instruments/instrument_script.h"
#include "tracker/instruments/naming.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
// Runs the instruments editor through queued key presses and checks the two-column list, the
// library pop-up, the song's instrument table, the library file and the chip writes. Presses and
// Then callbacks play out in order during Run, so a callback sees the state between two keys.
// Sounds are put straight into the song's table from such callbacks, before F3 opens the editor.
// NameOf ties an instrument number to its place on screen, and the checks of names and highlight
// go through it.
const std::string kAltL = Alt('L');
const std::string kAltS = Alt('S');
const std::string kAltR = Alt('R');

// Screen position of the first cell of an instrument's name.
struct Place {
  int row;
  int column;
};
// Instruments 0-31 fill rows 14-45 of the left column and 32-63 the same rows of the right one.
// Instrument 33 is at row 33 - 18 = 15, column 50.
Place NameOf(int instrument) {
  return instrument < 32 ? Place{instrument + 14, 23} : Place{instrument - 18, 50};
}
// The 19 cells are 15 for the name and 4 for the library number in brackets, as in (02).
std::string ShownName(Session& s, int instrument) {
  return s.host.TextAt(NameOf(instrument).row, NameOf(instrument).column, 19);
}
// The instrument whose name carries the highlight (2 on 7), -1 for none.
int Highlighted(Session& s) {
  // Instrument 0 is a valid answer, so none has to be -1. The search runs through the whole list
  // to notice a second highlight.
  int found = -1;
  for (int i = 0; i < 64; ++i) {
    const Place p = NameOf(i);
    if (s.host.ForegroundAt(p.row, p.column) == 2 && s.host.BackgroundAt(p.row, p.column) == 7) {
      EXPECT_EQ(found, -1) << "two highlights";
      found = i;
    }
  }
  return found;
}

TEST(InstrumentsEditor, TheHighlightMovesAndStopsAtTheEdges) {
  struct Case {
    std::vector<std::string> keys;
    int instrument;
  };
  // Right and Left move by 32 within a row. Down passes from the foot of the left column to the
  // head of the right one, so 70 steps from 0 end on 63. Down, Right, Down goes 0, 1, 33, 34.
  const Case cases[] = {
      {{kRight}, 32},
      {{kRight, kRight}, 32},  // no third column
      {{kRight, kLeft}, 0},
      {{kLeft}, 0},
      {{kUp}, 0},
      {std::vector<std::string>(31, kDown), 31},
      {{std::vector<std::string>(31, kDown)}, 31},
      {{kDown, kRight, kDown}, 34},
      {std::vector<std::string>(70, kDown), 63},
  };
  for (const Case& c : cases) {
    // A new session for each case puts the highlight back on instrument 0.
    Session s;
    Press(s, kF3);
    for (const std::string& key : c.keys) Press(s, key);
    s.Run();
    EXPECT_EQ(Highlighted(s), c.instrument) << c.keys.size() << " keys";
  }
  Session s;
  Press(s, kF3);
  PressTimes(s, kDown, 31);
  Press(s, kRight);
  s.keys().Then([&] { EXPECT_EQ(Highlighted(s), 63) << "Right from 31"; });
  Press(s, kLeft);
  s.Run();
  EXPECT_EQ(Highlighted(s), 31);
}

TEST(InstrumentsEditor, TheListShowsNumbersMarkersAndNames) {
  LibrarySession s(3);
  s.keys().Then([&] {
    s.tracker.song.InstrumentTable[0] = LibrarySound(2);
    s.tracker.song.InstrumentTable[33] = PianoSound();
    instruments::NameInstruments(s.tracker);
  });
  Press(s, kF3);
  s.Run();
  EXPECT_EQ(s.host.TextAt(11, 29, 22), "**Instruments Editor**");
  // The number starts three columns left of the name, and the marker 0xFA stands right before the
  // name when the instrument is not empty.
  EXPECT_EQ(s.host.TextAt(14, 20, 3), " 0\xFA");
  EXPECT_EQ(ShownName(s, 0), "SOUND 2        (02)");
  EXPECT_EQ(s.host.TextAt(15, 47, 3), "33\xFA");
  // The sound matches no library entry, so the list shows a fixed text without a number.
  EXPECT_EQ(ShownName(s, 33), "Description unknown");
  EXPECT_EQ(s.host.TextAt(45, 20, 2), "31");
  EXPECT_EQ(s.host.TextAt(45, 47, 2), "63");
  EXPECT_EQ(s.host.TextAt(45, 22, 1), " ") << "no marker on an empty instrument";
  EXPECT_EQ(ShownName(s, 31), "empty              ");
  EXPECT_EQ(s.host.ForegroundAt(45, 20), 3);
  EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 3 ");
  EXPECT_EQ(s.host.TextAt(48, 5, 71),
            "Press / * to change octave. ALT-L Load from bank  ALT-S Save in bank   ");
}

TEST(InstrumentsEditor, WithoutALibraryTheNamesStayBlankUntilSomethingNamesThem) {
  LibrarySession s(-1);
  Press(s, kF3);
  s.Run();
  // The names still hold NUL characters here, not blanks and not the word "empty" that naming
  // gives an empty instrument.
  EXPECT_EQ(ShownName(s, 5), std::string(19, '\0'));
}

TEST(InstrumentsEditor, SaveInTheLibraryFindsAMatchByItsSoundBytes) {
  LibrarySession s(9);
  s.keys().Then([&] {
    // Entry 7 and entry 4 sound the same; only the fine tune of the song's differs.
    s.tracker.bank.BankInstruments[7] = s.tracker.bank.BankInstruments[4];
    song::Instrument tuned = LibrarySound(4);
    // Byte 12 is left out of the comparison, so this sound still counts as entry 4. Entry 7
    // matches as well, and the lower number is the one reported.
    tuned[11] = 99;
    s.tracker.song.InstrumentTable[0] = tuned;
  });
  Press(s, kF3);
  Press(s, kAltS);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(22, 25, 34), "INSTRUMENT ALREADY EXIST IN BANK!!");
    EXPECT_EQ(s.host.ForegroundAt(22, 25), 12);
    EXPECT_TRUE(s.host.BlinkAt(22, 25));
    EXPECT_EQ(s.host.BackgroundAt(22, 25), 2);
    EXPECT_EQ(s.host.TextAt(23, 25, 34), "    AS INSTRUMENT NUMBER 4        ");
  });
  Press(s, "x");
  s.Run();
  EXPECT_EQ(s.host.TextAt(22, 25, 34).find("INSTRUMENT"), std::string::npos) << "message gone";
  EXPECT_EQ(s.tracker.bank.BankCount, 9);
  EXPECT_EQ(s.failing.commits, 0) << "the library file is not written";
}

TEST(InstrumentsEditor, SaveInTheLibraryAddsAnUnnamedEntryUpTo199) {
  // The sizes cover the first entry, the last one that fits and a full library, where the save
  // must change nothing.
  for (const int entries : {0, 198, 199}) {
    LibrarySession s(entries);
    s.keys().Then([&] { s.tracker.song.InstrumentTable[0] = PianoSound(); });
    Press(s, kF3);
    Press(s, kAltS);
    bool saved_message = false;
    s.keys().Then([&] {
      // Recorded instead of expected here, because with 199 entries the message must not appear.
      saved_message = s.host.TextAt(22, 25, 33) == "INSTRUMENT IS SAVED IN BANK FILE.";
      if (saved_message) {
        EXPECT_EQ(s.host.ForegroundAt(22, 25), 10);
      }
    });
    Press(s, "x");
    s.Run();
    const int expected = entries == 199 ? 199 : entries + 1;
    EXPECT_EQ(saved_message, entries != 199) << entries;
    EXPECT_EQ(s.tracker.bank.BankCount, expected);
    const Bytes file = s.Library();
    EXPECT_EQ(FileCount(file), entries == 0 ? 1 : expected);
    if (entries != 199) {
      EXPECT_EQ(FileName(file, expected), "Unnamed        ");
      EXPECT_EQ(FileSound(file, expected), PianoSound());
      // The list used to keep the name it showed before the save ("Description unknown").
      const std::string number =
          expected < 10 ? "0" + std::to_string(expected) : std::to_string(expected);
      // A three-digit number makes 15 + 5 = 20 characters, one more than the list shows, so entry
      // 199 appears as "(199" without its closing bracket. Numbers below 10 get a leading zero.
      EXPECT_EQ(ShownName(s, 0), ("Unnamed        (" + number + ")").substr(0, 19)) << entries;
      EXPECT_EQ(Highlighted(s), 0) << entries;
    } else {
      EXPECT_EQ(s.failing.commits, 0);
    }
  }
}

TEST(InstrumentsEditor, AnEmptyInstrumentIsNotSaved) {
  LibrarySession s(2);
  Press(s, kF3);
  const auto before = std::make_shared<std::vector<std::string>>();
  s.keys().Then([&] { *before = Snapshot(s.host); });
  // No key is queued to dismiss a message: the request is dropped silently and the screen stays as
  // it was.
  Press(s, kAltS);
  s.Run();
  EXPECT_EQ(ChangedRows(s.host, *before), "");
  EXPECT_EQ(s.tracker.bank.BankCount, 2);
}

TEST(InstrumentsEditor, ALibraryThatCannotBeWrittenKeepsTheEntryAndClaimsNoSave) {
  LibrarySession s(2);
  s.keys().Then([&] {
    s.tracker.song.InstrumentTable[0] = PianoSound();
    s.failing.read_only.insert("WAVELORN.BNK");
  });
  Press(s, kF3);
  Press(s, kAltS);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(24, 26, 27), "Error saving WAVELORN.BNK!?"); });
  Press(s, "x");
  s.keys().Then([&] {
    // After the error is dismissed, the usual success message must not follow, since nothing
    // reached the disk.
    EXPECT_EQ(s.host.RowText(22).find("SAVED"), std::string::npos) << s.host.Dump(20, 25);
  });
  s.Run();
  // The new entry stays in memory as number 3 although the file still holds two.
  EXPECT_EQ(s.tracker.bank.BankCount, 3);
  EXPECT_EQ(s.Library(), LibraryFile(2));
  EXPECT_EQ(Highlighted(s), 0) << "back in the list";
}

TEST(InstrumentsEditor, LoadFromTheLibraryThenAKeyNoteSoundsTheNewInstrument) {
  LibrarySession s(5);
  s.keys().Then([&] { s.tracker.song.InstrumentTable[2] = PianoSound(); });
  Press(s, kF3);
  PressTimes(s, kDown, 2);
  // This puts the old sound on the channels first. The note after the load then shows that
  // replacing the instrument makes the editor send the new one.
  PressEach(s, "q");  // the old sound, loaded
  Press(s, kAltL);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(17, 30, 22), "\xC9" + std::string(20, '\xCD') + "\xBB");
    EXPECT_EQ(s.host.TextAt(18, 31, 20), "  1 SOUND 1         ");
    EXPECT_EQ(s.host.BackgroundAt(18, 31), 7) << "entry 1 highlighted";
    EXPECT_EQ(s.host.TextAt(30, 31, 20), " 13                 ") << "13 lines always";
  });
  // Four steps reach entry 5 on row 22 and the rest do nothing. The Up that follows selects entry
  // 4 on row 21.
  PressTimes(s, kDown, 9);  // stops on entry 5
  s.keys().Then([&] { EXPECT_EQ(s.host.BackgroundAt(22, 31), 7); });
  Press(s, kUp);
  size_t from = 0;
  Press(s, kEnter);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.InstrumentTable[2], LibrarySound(4));
    EXPECT_EQ(ShownName(s, 2), "SOUND 4        (04)");
    EXPECT_EQ(Highlighted(s), 2);
    EXPECT_EQ(s.host.TextAt(16, 22, 1), "\xFA");
    // Writes from here on belong to the next note, so the load found among them cannot be the one
    // the first note caused.
    from = s.writes().size();
  });
  PressEach(s, "q");
  Press(s, kAltL);  // opens on entry 4 again
  s.keys().Then([&] { EXPECT_EQ(s.host.BackgroundAt(21, 31), 7); });
  Press(s, kEsc);
  s.Run();
  // The next note has to send the whole new sound to channels 0-3 before it can be heard.
  EXPECT_TRUE(
      Contains(RegisterValues(s.writes(), from), LoadOfChannels0To3(s.tracker, LibrarySound(4))));
  EXPECT_EQ(s.tracker.instrument_editors.BankPickerRow, 4);
}

TEST(InstrumentsEditor, ThePickerScrollsAndKeepsItsSelectionOnAnEntry) {
  LibrarySession s(20);
  Press(s, kF3);
  Press(s, kAltL);
  PressTimes(s, kDown, 15);  // entry 16: two lines scrolled off
  s.keys().Then([&] {
    // The pop-up has 13 lines on rows 18-30. With entry 16 on the last of them, the first shows 16
    // - 12 = 4.
    EXPECT_EQ(s.host.TextAt(18, 31, 4), "  4 ");
    EXPECT_EQ(s.host.BackgroundAt(30, 31), 7);
  });
  Press(s, kEsc);
  // The remembered selection, 16, now lies beyond the end. On reopening it must be pulled back to
  // entry 6, with the list scrolled to its start, or Enter would copy an entry that no longer
  // counts.
  s.keys().Then([&] { s.tracker.bank.BankCount = 6; });  // the library browser deleted some
  Press(s, kAltL);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(18, 31, 4), "  1 ");
    EXPECT_EQ(s.host.BackgroundAt(23, 31), 7) << "entry 6, the last";
  });
  Press(s, kEnter);
  s.Run();
  EXPECT_EQ(s.tracker.song.InstrumentTable[0], LibrarySound(6));
}

TEST(InstrumentsEditor, WithAnEmptyLibraryThePickerOffersNothing) {
  LibrarySession s(0);
  s.keys().Then([&] { s.tracker.song.InstrumentTable[0] = PianoSound(); });
  Press(s, kF3);
  Press(s, kAltL);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(18, 31, 20), "  1                 ");
    // Background 2 is the pop-up's own colour; a highlighted line would have 7. With no entries
    // there is nothing to select on any of the 13 lines.
    for (int row = 18; row <= 30; ++row) EXPECT_EQ(s.host.BackgroundAt(row, 31), 2) << row;
  });
  Press(s, kDown);
  // Enter still closes the pop-up, but must leave the instrument alone.
  Press(s, kEnter);
  s.Run();
  EXPECT_EQ(s.tracker.song.InstrumentTable[0], PianoSound()) << "nothing copied";
  EXPECT_EQ(Highlighted(s), 0) << "the pop-up closed";
}

TEST(InstrumentsEditor, EnterAndEscBringTheListBackWithTheNamesRefreshed) {
  LibrarySession s(3);
  song::Instrument almost = LibrarySound(3);
  almost[0] |= 0x80;  // AM of the modulator on; entry 3 has it off
  s.keys().Then([&] {
    s.tracker.song.InstrumentTable[34] = almost;
    instruments::NameInstruments(s.tracker);
  });
  Press(s, kF3);
  Press(s, kRight);
  PressTimes(s, kDown, 2);
  s.keys().Then([&] { EXPECT_EQ(ShownName(s, 34), "Description unknown"); });
  Press(s, kEnter);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(12, 20, 12), "AM Modulator"); });
  // The steps up end on the first parameter, AM of the modulator, and the minus key clears it. The
  // sound then equals entry 3 byte for byte.
  PressTimes(s, kUp, 30);
  PressEach(s, "-");
  Press(s, kEsc);
  s.Run();
  // Esc leaves the register editor without undoing the change.
  EXPECT_EQ(s.tracker.song.InstrumentTable[34], LibrarySound(3));
  EXPECT_EQ(ShownName(s, 34), "SOUND 3        (03)");
  EXPECT_EQ(Highlighted(s), 34);
  EXPECT_EQ(s.host.TextAt(11, 29, 22), "**Instruments Editor**");
  EXPECT_EQ(s.host.TextAt(16, 47, 2), "34");
}

TEST(InstrumentsEditor, AltREmptiesTheInstrumentAndSilencesItsKeys) {
  Session s;
  s.keys().Then([&] { s.tracker.song.InstrumentTable[0] = PianoSound(); });
  Press(s, kF3);
  Press(s, kAltR);
  size_t from = 0;
  s.keys().Then([&] { from = s.writes().size(); });
  PressEach(s, "qwe");
  s.Run();
  EXPECT_TRUE(song::IsEmptyInstrument(s.tracker.song.InstrumentTable[0]));
  EXPECT_EQ(ShownName(s, 0), "empty              ");
  // An empty instrument is not sounded: the three keys add no chip write, not even a key-off.
  EXPECT_EQ(s.writes().size(), from);
}

TEST(InstrumentsEditor, FunctionKeysLeaveForTheOtherCommands) {
  ExpectFunctionKeysLeave(kInstrumentsEditorCommand,
                          [](Tracker& tracker) { instruments::InstrumentsEditor(tracker); });
}

TEST(InstrumentsEditor, OctaveKeysAndPlayStop) {
  Session s;
  s.keys().Then([&] { s.tracker.song.InstrumentTable[0] = PianoSound(); });
  Press(s, kF3);
  // Each * raises the octave by one, from 3 to 5.
  PressEach(s, "**");
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(12, 2, 10), "Octave: 5 "); });
  Press(s, kF5);
  s.keys().Then([&] { EXPECT_EQ(s.tracker.playback.IsPlaying, 1); });
  Press(s, kF8);
  size_t from = 0;
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
    from = s.writes().size();
  });
  // The same sound is still selected, but it has to be sent again after the song was played and
  // stopped.
  PressEach(s, "q");
  s.Run();
  const RegisterWrites writes = RegisterValues(s.writes(), from);
  EXPECT_TRUE(Contains(writes, LoadOfChannels0To3(s.tracker, PianoSound()))) << "F8 reloads";
  ASSERT_EQ(NoteStarts(writes).size(), 1u);
  // Note 61 is 12 * 5 + 1, a C in block 5, so the byte is 32 for key-on, 1 for the F-number's top
  // bits and 20 for the block: 53.
  EXPECT_EQ(NoteStarts(writes)[0].high, 32 + 1 + 4 * 5) << "C of octave 6: note 61";
}

}  // namespace
}  // namespace wavelorn::testing
