// The song options and new song dialogs from the main menu: the title and tempo
// answers, the two questions, and what each answer keeps.

#include "song/commands/song_dialogs.h"

#include <gtest/gtest.h>

#include <memory>

#include "song/hsc_file.h"
#include "tests/instruments/instrument_script.h"
#include "tracker/instruments/naming.h"
#include "tracker/screen/screen.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Types each character as its own key.
void Type(Session& s, const std::string& text) {
  // One string for each character, because a longer string given to Press would stand for a single
  // key.
  for (char ch : text) Press(s, std::string(1, ch));
}

TEST(SongOptions, TheDialogOffersANewSongsTitleEmpty) {
  Session s;
  Press(s, kF12);
  // Keys and checks are only queued here; Run plays them in order. A Then sees the screen as it
  // stands after the keys queued before it, while plain checks behind Run see the end state.
  s.keys().Then([&] {
    // The frame is drawn with the double-line characters of code page 437: a corner, 38 line cells
    // and a corner make the 40 columns from 20 to 59.
    EXPECT_EQ(s.host.TextAt(23, 20, 40), "\xC9" + std::string(38, '\xCD') + "\xBB");
    EXPECT_EQ(s.host.TextAt(26, 20, 40), "\xC8" + std::string(38, '\xCD') + "\xBC");
    EXPECT_EQ(s.host.TextAt(24, 21, 11), "Song title:");
    EXPECT_EQ(s.host.ForegroundAt(24, 21), 12);
    EXPECT_EQ(s.host.BackgroundAt(24, 21), 4);
    EXPECT_EQ(s.host.TextAt(24, 32, 25), std::string(25, ' ')) << "not \"Untitled\"";
    // The label starts at column 21 and has 11 characters, so the field begins at 32. The cursor
    // standing there shows that the field is empty and not merely blank.
    EXPECT_EQ(s.host.screen.cursor_column(), 32);
  });
  Press(s, kEnter);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(25, 21, 14), "Initial Tempo:");
    // The tempo field follows its label in the same way: 21 + 14 = 35.
    EXPECT_EQ(s.host.TextAt(25, 35, 2), "1 ");
  });
  Press(s, kEnter);
  s.Run();
  EXPECT_EQ(s.tracker.song.SongTitle, "");
  EXPECT_EQ(s.tracker.song.InitialTempo, 1);
  EXPECT_EQ(s.host.TextAt(24, 20, 5), "     ") << "the dialog is gone";
  EXPECT_EQ(s.host.TextAt(37, 34, 11), "Song title:") << "the menu shows the empty title";
}

// A song file keeps its title padded with blanks to 24 characters. Offered as read, the
// title filled the field: the cursor stood 17 cells behind "MY SONG" and every letter
// typed after it was refused.
TEST(SongOptions, ALoadedTitleIsOfferedWithoutItsPaddingAndTakesMoreLetters) {
  FileSession s;
  auto saved = std::make_unique<song::Song>();
  saved->SongTitle = "MY SONG";
  MemoryWriter out;
  song::WriteSongFile(*saved, out, nullptr);
  s.dir.Write("Tune.hsc", out.bytes);
  Press(s, kF9);
  Press(s, kEnter);
  // The title in memory keeps the padding after loading, 7 letters and 17 blanks. Only the text
  // offered in the dialog is trimmed.
  s.keys().Then([&] { EXPECT_EQ(s.tracker.song.SongTitle, "MY SONG" + std::string(17, ' ')); });
  Press(s, kF12);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 32, 8), "MY SONG ");
    // 32 + 7 letters = 39.
    EXPECT_EQ(s.host.screen.cursor_column(), 39) << "right behind the title";
  });
  Type(s, " 2");
  Press(s, kEnter);
  Press(s, kEnter);
  s.Run();
  EXPECT_EQ(s.tracker.song.SongTitle, "MY SONG 2");
  // The menu line is centred in 80 columns: 11 characters of label and 9 of title start at (80 -
  // 20) / 2 = 30. With an empty title the label alone starts at 34.
  EXPECT_EQ(s.host.TextAt(37, 30, 20), "Song title:MY SONG 2");
}

TEST(SongOptions, TitleAndTempoAnswers) {
  struct Case {
    std::string title_keys;  // typed into the title field, then Enter or Esc
    bool title_escaped;
    std::string tempo_keys;  // typed after clearing the tempo field, then Enter or Esc
    bool tempo_escaped;
    std::string title;
    int tempo;
  };
  // Titles are stored in capitals. A tempo above 15 becomes 15, and a text without a number gives
  // 0. Each answer counts by itself: Esc at the tempo still keeps the title already entered, while
  // Esc at the title ends the dialog with both old values.
  const Case cases[] = {
      {"Moonlit Drive", false, "7", false, "MOONLIT DRIVE", 7},
      {"x", false, "22", false, "X", 15},
      {"x", false, "a", false, "X", 0},
      {"x", false, "", false, "X", 0},
      {"x", false, "-5", false, "X", 0},  // below the tempo table: taken as 0
      {"x", false, "9", true, "X", 4},    // Esc in the tempo field keeps the old tempo
      {"x", true, "", false, "OLD SONG", 4},
  };
  for (const Case& c : cases) {
    Session s;
    s.keys().Then([&] {
      s.tracker.song.SongTitle = "OLD SONG";
      s.tracker.song.InitialTempo = 4;
    });
    Press(s, kF12);
    // "OLD SONG" has 8 letters, so ten presses clear the field and the last two meet an empty one.
    PressTimes(s, kBackspace, 10);
    Type(s, c.title_keys);
    Press(s, c.title_escaped ? kEsc : kEnter);
    // After Esc in the title field there is no tempo field. Keys scripted for it would go to the
    // main menu.
    if (!c.title_escaped) {
      // One press is enough, because the old tempo, 4, has a single digit.
      Press(s, kBackspace);
      Type(s, c.tempo_keys);
      Press(s, c.tempo_escaped ? kEsc : kEnter);
    }
    s.keys().Then([&] {
      EXPECT_EQ(s.tracker.song.SongTitle, c.title) << c.title_keys << "/" << c.tempo_keys;
      EXPECT_EQ(s.tracker.song.InitialTempo, c.tempo) << c.title_keys << "/" << c.tempo_keys;
      const std::string shown = screen::NumberFormat(c.tempo);
      EXPECT_EQ(s.host.TextAt(39, 46, static_cast<int>(shown.size())), shown) << "the menu redrawn";
    });
    s.Run();
    EXPECT_TRUE(s.keys().script_empty()) << "no key was left over: the tempo was not asked";
  }
}

TEST(SongOptions, TempoTexts) {
  struct Case {
    const char* text;
    int tempo;
  };
  // The number at the start of the text counts and the rest is dropped, so "3x" is 3. Fractions
  // are rounded with halves going to the even neighbour, 2.5 to 2 and 3.5 to 4, and the result is
  // held to 0 to 15.
  const Case cases[] = {{"7", 7},  {"15", 15}, {"16", 15}, {"99", 15}, {"", 0},
                        {"a", 0},  {"-1", 0},  {"-9", 0},  {"+3", 3},  {"3x", 3},
                        {"1.", 1}, {".5", 0},  {"2.5", 2}, {"3.5", 4}, {"0", 0}};
  for (const Case& c : cases) EXPECT_EQ(song::commands::TempoFromText(c.text), c.tempo) << c.text;
}

TEST(SongOptions, ASongKeepsPlayingUnderTheDialog) {
  Session s;
  Press(s, kF5);
  Press(s, kF12);
  int row = 0;
  // Read while the dialog is already open, so the rows counted below were all played under it.
  s.keys().Then([&] { row = s.tracker.playback.CurrentRow; });
  s.keys().Wait(2);
  s.keys().Then([&] { EXPECT_GT(s.tracker.playback.CurrentRow, row + 3); });
  Press(s, kEsc);
  s.Run();
  EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
}

// The song is prepared by the first step of the script, ahead of any key a test adds. PatternsKept
// and InstrumentsKept therefore mean something only after Run or inside a later Then.
struct NewSongTest : ::testing::Test {
  void SetUp() override {
    s.keys().Then([&] {
      song::Song& song = s.tracker.song;
      song.SongTitle = "KEEP ME";
      song.InitialTempo = 6;
      song.CurrentFileName = "C:\\TUNES\\KEEP.HSC";
      song.Patterns[3][100] = 40;
      song.OrderList[0] = 3;
      // 255 ends the sequence after one position, which leaves the 9 at position 60 outside it.
      song.OrderList[1] = 255;
      song.OrderList[60] = 9;
      song.InstrumentTable[0] = PianoSound();
      song.InstrumentTable[100] = OrganSound();
      instruments::NameInstruments(s.tracker);
    });
  }
  // True only while both the note and the first sequence position are unchanged.
  bool PatternsKept() {
    return s.tracker.song.Patterns[3][100] == 40 && s.tracker.song.OrderList[0] == 3;
  }
  bool InstrumentsKept() { return !song::IsEmptyInstrument(s.tracker.song.InstrumentTable[100]); }
  Session s;
};

TEST_F(NewSongTest, NoThenYesRemovesTheInstrumentsAndKeepsThePatterns) {
  Press(s, Ctrl('N'));
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 23, 34), "Erase patterns and sequence? (Y/N)");
    EXPECT_EQ(s.host.ForegroundAt(24, 23), 12);
    EXPECT_EQ(s.host.TextAt(28, 20, 1), "\xC8");
  });
  PressEach(s, "xn");  // other keys wait for an answer
  s.keys().Then([&] {
    // The answer is shown right behind the question: column 23 + 34 characters = 57.
    EXPECT_EQ(s.host.TextAt(24, 57, 1), "N");
    EXPECT_EQ(s.host.ForegroundAt(24, 57), 10);
    // The three blanks at the end cover column 48, where the second answer would appear, so
    // nothing has been answered there yet.
    EXPECT_EQ(s.host.TextAt(25, 23, 28), "Remove instruments? (Y/N)   ");
  });
  PressEach(s, "y");
  s.Run();
  EXPECT_TRUE(PatternsKept());
  EXPECT_FALSE(InstrumentsKept());
  EXPECT_TRUE(song::IsEmptyInstrument(s.tracker.song.InstrumentTable[0]));
  // The list of display names has to follow the removal, or the instrument screens would go on
  // showing the old name.
  EXPECT_EQ(s.tracker.naming.InstrumentDisplayNames[0], "empty              ");
  EXPECT_EQ(s.tracker.song.SongTitle, "KEEP ME");
  EXPECT_EQ(s.tracker.song.CurrentFileName, "C:\\TUNES\\KEEP.HSC");
  EXPECT_EQ(s.host.TextAt(24, 26, 8), "     NEW") << "the menu is back";
}

TEST_F(NewSongTest, YesErasesPatternsAndTheSequenceAndStopsTheSong) {
  Press(s, kF5);
  Press(s, Ctrl('N'));
  size_t from = 0;
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    // Counted from just before the "Y", with the song still playing. The exact number below leaves
    // no room for further writes by the song after the reset.
    from = s.writes().size();
  });
  PressEach(s, "Y");
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
    EXPECT_EQ(s.writes().size() - from, kChipResetWrites) << "the chip reset";
  });
  // Esc at the second question keeps the instruments but does not bring back the patterns: the
  // first answer was carried out as soon as it was given.
  Press(s, kEsc);
  s.Run();
  EXPECT_FALSE(PatternsKept());
  EXPECT_EQ(s.tracker.song.OrderList[1], 0);
  EXPECT_EQ(s.tracker.song.OrderList[60], 9) << "positions after the sequence stay";
  EXPECT_TRUE(InstrumentsKept());
  EXPECT_EQ(s.tracker.song.InitialTempo, 6);
  EXPECT_EQ(s.host.RowText(50), std::string(80, ' ')) << "the menu blanks the status line";
}

TEST_F(NewSongTest, EscAtTheFirstQuestionChangesNothing) {
  Press(s, Ctrl('N'));
  Press(s, kEsc);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 26, 8), "     NEW") << "closed at once";
    // Unlike "n", which goes on to the second question on row 25, Esc ends the dialog without
    // asking it.
    EXPECT_EQ(s.host.RowText(25).find("Remove"), std::string::npos);
  });
  s.Run();
  EXPECT_TRUE(PatternsKept());
  EXPECT_TRUE(InstrumentsKept());
}

}  // namespace
}  // namespace wavelorn::testing
