// Alt+I in the instruments editor: a sound from an instrument file, chosen in the file
// selector's box, heard on the note keys entry by entry, taken with Enter; Esc and a
// bad file change nothing.

#include "tracker/instruments/file_picker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/banks/instrument_files.h"
#include "tests/instruments/instrument_script.h"
#include "tests/support/screen_picture.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
const std::string kAltI = Alt('I');

// Entry 1 "Flute" (in our bytes kFlute), 2 blank, 3 "Bass" of four operators.
const song::Instrument kFlute = {0x61, 0xA1, 0x00, 0x5C, 0x65, 0x60,
                                 0x1A, 0x88, 0x08, 0x00, 0x00, 0x00};
const song::Instrument kBass = {0x01, 0x11, 0x10, 0x20, 0xF4, 0xF3,
                                0x35, 0x36, 0x0E, 0x01, 0x00, 0x00};
Bytes Bank() {
  WoplFile wopl(1, 0);
  OplData flute;
  flute.feedback1 = 0x08;
  flute.carrier1 = {0x61, 0x00, 0x65, 0x1A, 0x00};
  flute.modulator1 = {0xA1, 0x5C, 0x60, 0x88, 0x00};
  wopl.Entry(0, flute, "Flute");
  OplData blank;
  blank.flags = 0x04;
  wopl.Entry(1, blank, "");
  OplData bass;
  bass.flags = 0x01;
  bass.feedback1 = 0x0E;
  bass.carrier1 = {0x01, 0x10, 0xF4, 0x35, 0x01};
  bass.modulator1 = {0x11, 0x20, 0xF3, 0x36, 0x00};
  wopl.Entry(2, bass, "Bass");
  return wopl.bytes;
}

// A session in the instruments editor, song instrument 0 the piano, with a folder
// "sounds" beside the library holding a WOPL bank, a broken IBK and a text file.
struct PickerSession : LibrarySession {
  PickerSession() : LibrarySession(2) {
    std::filesystem::create_directory(dir.File("sounds"));
    dir.Write("sounds/bank.wopl", Bank());
    dir.Write("sounds/junk.ibk", Bytes{'I', 'B', 'K', 0x1A, 1, 2, 3});
    dir.Write("sounds/notes.txt", Bytes{'x'});
    keys().Then([this] {
      tracker.song.InstrumentTable[0] = PianoSound();
      menu = TakeScreenShot(host);
    });
    Press(*this, kF3);
  }
  // Alt+I, then into "sounds": the box's folders are ".." and "sounds".
  void OpenSounds() {
    Press(*this, kAltI);
    Press(*this, kTab);
    Press(*this, kDown);
    Press(*this, kEnter);
  }
  ScreenShot menu;  // the main menu before F3
};

// The entries pop-up's rows: title 14, entries from 16, notes from 30.
constexpr int kTitleRow = 14;
constexpr int kFirstEntryRow = 16;
constexpr int kNotesRow = 30;

TEST(InstrumentFilePicker, AnEntrySoundsOnTheNoteKeysAndEnterTakesIt) {
  PickerSession s;
  const Bytes library = s.Library();
  std::array<std::string, selector::kDriveLetters + 1> song_walk;
  ScreenShot editor;
  s.keys().Then([&] {
    song_walk = s.tracker.selector.DrivePaths;
    editor = TakeScreenShot(s.host);
  });
  s.OpenSounds();
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(16, 14, 5), "Path:") << "the file selector's box";
    EXPECT_EQ(s.host.TextAt(18, 15, 14), " bank.wopl    ");
    EXPECT_EQ(s.host.TextAt(19, 15, 14), " junk.ibk     ");
    EXPECT_EQ(s.host.TextAt(20, 15, 14), std::string(14, ' ')) << "only instrument files";
  });
  Press(s, kEnter);
  size_t from = 0;
  s.keys().Then([&] {
    EXPECT_TRUE(ScreenReads(s.host, kTitleRow - 1, 10,
                            "╔════════════════════════════════════════════════════════════╗\n"
                            "║ bank.wopl: WOPL bank, 128 entries                 Octave 3 ║\n"
                            "╟────────────────────────────────────────────────────────────╢\n"
                            "║     1  Flute                                               ║\n"
                            "║     2  (blank)                                             ║\n"
                            "║     3  Bass                                                ║\n"));
    EXPECT_EQ(s.host.BackgroundAt(kFirstEntryRow, 11), 7) << "entry 1 highlighted";
    EXPECT_EQ(s.host.TextAt(kNotesRow, 12, 16), "Everything fits.");
    from = s.writes().size();
  });
  PressEach(s, "q");
  s.keys().Then([&] {
    const RegisterWrites writes = RegisterValues(s.writes(), from);
    EXPECT_TRUE(Contains(writes, LoadOfChannels0To3(s.tracker, kFlute))) << "the flute loaded";
    EXPECT_EQ(NoteStarts(writes).size(), 1u) << "and sounded";
  });
  Press(s, kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(kNotesRow, 12, 30), "A blank slot: nothing to take.");
    from = s.writes().size();
  });
  PressEach(s, "q");
  Press(s, kEnter);  // a blank slot is not taken
  s.keys().Then([&] {
    EXPECT_EQ(s.writes().size(), from) << "a blank slot sounds nothing";
    EXPECT_EQ(s.tracker.song.InstrumentTable[0], PianoSound());
  });
  Press(s, kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(kNotesRow, 12, 38), "four operators: the first two are kept");
    from = s.writes().size();
  });
  PressEach(s, "w");
  s.keys().Then([&] {
    EXPECT_TRUE(Contains(RegisterValues(s.writes(), from), LoadOfChannels0To3(s.tracker, kBass)))
        << "moving on loads the next entry for the next note";
  });
  Press(s, kEnter);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.InstrumentTable[0], kBass);
    EXPECT_EQ(s.host.TextAt(14, 23, 19), "Description unknown");
    EXPECT_EQ(s.host.BackgroundAt(14, 23), 7) << "instrument 0 still highlighted";
    EXPECT_EQ(s.tracker.selector.DrivePaths, song_walk)
        << "the song selector's folders are its own";
    from = s.writes().size();
  });
  PressEach(s, "q");
  s.Run();
  EXPECT_TRUE(Contains(RegisterValues(s.writes(), from), LoadOfChannels0To3(s.tracker, kBass)))
      << "the next key note loads the instrument taken";
  EXPECT_EQ(s.Library(), library) << "the library is untouched";
}

TEST(InstrumentFilePicker, EscAndABadFileLeaveEverythingAsItWas) {
  PickerSession s;
  ScreenShot editor;
  s.keys().Then([&] { editor = TakeScreenShot(s.host); });
  s.OpenSounds();
  Press(s, kEnter);  // bank.wopl
  PressTimes(s, kDown, 2);
  Press(s, kEsc);  // back to the box
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(16, 14, 5), "Path:"); });
  Press(s, kDown);
  Press(s, kEnter);  // junk.ibk
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(kTitleRow, 12, 36), "No sound can be taken from junk.ibk:");
    EXPECT_EQ(s.host.TextAt(kFirstEntryRow + 1, 12, 40), "cut short: 7 bytes, an IBK bank has 3204");
  });
  PressEach(s, " ");  // the message goes; the box again
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(16, 14, 5), "Path:"); });
  Press(s, kEsc);
  s.keys().Then([&] {
    EXPECT_TRUE(ScreenIsAsBefore(editor, s.host));
    EXPECT_EQ(s.tracker.song.InstrumentTable[0], PianoSound());
  });
  // The box opens again where it was left: in "sounds".
  Press(s, kAltI);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(18, 15, 14), " bank.wopl    "); });
  Press(s, kEsc);
  // Leaving the editor shows the main menu as it was before F3 (the highlight now on
  // the editor's entry): the box did not take the editor's page for its own.
  Press(s, kEsc);
  s.keys().Then([&] { EXPECT_TRUE(SamePicture(s.menu.picture, WholeScreen(s.host))); });
  s.Run();
  EXPECT_EQ(s.tracker.song.InstrumentTable[0], PianoSound());
  EXPECT_EQ(s.Library(), LibraryFile(2));
}

}  // namespace
}  // namespace wavelorn::testing
