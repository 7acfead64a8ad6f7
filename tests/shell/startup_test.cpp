// Start-up as the user sees it: the first screen, the palette, the prepared tables and
// the chip reset, and the refusal of a display without 80x50.

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "tests/support/session.h"

namespace wavelorn::testing {
namespace {

using platform::keys::kEnter;

// The screen holds CP437, one byte for each cell, while the frame characters in this file are
// UTF-8 with several bytes each. Text is therefore cut by columns first and converted afterwards.
std::string Utf8(const std::string& cp437) { return platform::Cp437TextToUtf8(cp437); }

TEST(StartUp, FirstScreenShowsTitleMenuAndSongLines) {
  Session s;
  s.Run();
  auto& h = s.host;
  ASSERT_EQ(s.host.screen.rows(), 50);
  ASSERT_FALSE(s.exit_code);

  EXPECT_EQ(h.TextAt(1, 2, 41), "Wavelorn v2.0  (HSC/DFM)                 ");
  EXPECT_EQ(h.TextAt(1, 43, 37), "Wavelorn team <team@wavelorn.invalid>");
  // Columns 1, 2, 42 and 80 are the edges of the parts in colour 14; the text from column 43 on is
  // 15 on the same bar.
  for (int column : {1, 2, 42, 80}) {
    EXPECT_EQ(h.ForegroundAt(1, column), 14) << column;
    EXPECT_EQ(h.BackgroundAt(1, column), 1) << column;
  }
  EXPECT_EQ(h.ForegroundAt(1, 43), 15);
  EXPECT_EQ(h.TextAt(1, 80, 1), " ");

  // The empty std::string makes + join text, as two literals cannot be added. The frame is 30
  // wide, which leaves 28 columns for each entry, 26 to 53.
  EXPECT_EQ(Utf8(h.TextAt(15, 25, 30)), "┌" + std::string() + "────────────────────────────┐");
  EXPECT_EQ(Utf8(h.TextAt(27, 25, 30)), "└────────────────────────────┘");
  EXPECT_EQ(h.TextAt(16, 26, 28), " Table/Sequence Editor (F1) ");
  EXPECT_EQ(h.TextAt(26, 26, 28), "        QUIT (CTRL-Q)       ");
  EXPECT_EQ(h.ForegroundAt(16, 26), 14) << "entry 1 is highlighted";
  EXPECT_EQ(h.BackgroundAt(16, 26), 1);
  EXPECT_EQ(h.ForegroundAt(17, 26), 7);
  EXPECT_EQ(h.BackgroundAt(17, 26), 2);
  EXPECT_EQ(h.BackgroundAt(15, 25), 2) << "the frame is 15 on 2";

  // The banner: five rows of 15 blanks and 49 columns of box-drawing lettering.
  for (int row = 5; row <= 9; ++row) {
    EXPECT_EQ(h.TextAt(row, 1, 15), std::string(15, ' '));
    EXPECT_NE(h.TextAt(row, 16, 49), std::string(49, ' '));
    for (int column = 16; column <= 64; ++column) {
      // Codes above 127 would be negative in a signed char and fail every comparison below, so the
      // byte is made unsigned first.
      const auto code = static_cast<unsigned char>(h.TextAt(row, column, 1)[0]);
      // Besides blanks, only the single-line box pieces of CP437 and its small dot, 250, may
      // appear.
      EXPECT_TRUE(code == ' ' || code == 250 || code == 179 || code == 180 ||
                  (code >= 191 && code <= 196) || code == 217 || code == 218)
          << "row " << row << " column " << column << " code " << int(code);
    }
  }
  EXPECT_EQ(h.ForegroundAt(5, 16), 15);
  EXPECT_EQ(h.ForegroundAt(7, 16), 11);
  EXPECT_EQ(h.ForegroundAt(9, 16), 3);

  // The lines are centred by starting at column 40 - c, where c is half the length of label and
  // value. Halves round to the even number: 17 / 2 = 8.5 gives 8 and column 32, while (11 + 8) / 2
  // = 9.5 gives 10 and column 30.
  EXPECT_EQ(h.TextAt(35, 32, 17), "Current filename:") << "empty name: c = 8.5 rounds to 8";
  EXPECT_EQ(h.TextAt(37, 30, 19), "Song title:Untitled") << "c = 9.5 rounds to 10";
  EXPECT_EQ(h.ForegroundAt(37, 41), 14);
  EXPECT_EQ(h.TextAt(39, 32, 19), "Initial Tempo: 1   ");
  EXPECT_EQ(h.ForegroundAt(39, 32), 7);
  // The label with its blank is 15 characters long, so the value stands at 32 + 15 = 47, in the
  // colour of values.
  EXPECT_EQ(h.ForegroundAt(39, 47), 14);
  EXPECT_EQ(h.RowText(50), std::string(80, ' '));
  EXPECT_FALSE(h.screen.cursor_visible());
}

TEST(StartUp, PaletteTablesAndChipReset) {
  Session s;
  s.Run();
  EXPECT_EQ(s.host.screen.TextColour(1), (platform::Rgb6{35, 20, 20}));
  EXPECT_EQ(s.host.screen.TextColour(2), (platform::Rgb6{10, 10, 20}));
  EXPECT_EQ(s.host.screen.TextColour(4), (platform::Rgb6{20, 10, 10}));
  // Colour 3 still has the standard VGA cyan, which shows that the palette change leaves it alone.
  EXPECT_EQ(s.host.screen.TextColour(3), (platform::Rgb6{0, 42, 42})) << "others keep their values";

  const Texts& t = s.tracker.texts;
  // Eight octaves of twelve notes at three characters each make 288. Note n, counted from 0,
  // starts at 3 * n: B-1 is note 11 at 33, B-8 is note 95 at 285.
  ASSERT_EQ(t.NoteNameTable.size(), 288u);
  EXPECT_EQ(t.NoteNameTable.substr(0, 3), "C-1");
  EXPECT_EQ(t.NoteNameTable.substr(33, 3), "B-1");
  EXPECT_EQ(t.NoteNameTable.substr(36, 3), "C-2");
  EXPECT_EQ(t.NoteNameTable.substr(285, 3), "B-8");
  ASSERT_EQ(t.PianoKeyMap.size(), 22u);
  EXPECT_EQ(t.PianoKeyMap[20], '\b');
  EXPECT_EQ(s.tracker.CurrentOctave, 3);
  EXPECT_EQ(s.tracker.song.SongTitle, "Untitled");
  EXPECT_EQ(s.tracker.song.InitialTempo, 1);

  // The one reset at start, leaving only the release registers at 0xFF.
  ASSERT_EQ(s.writes().size(), kChipResetWrites);
  // Replays the log so that the last write to each register wins, which checks the state the chip
  // ends in and not the order of the writes. A register that was never written counts as 0.
  std::array<int, 256> chip{};
  for (const auto& w : s.writes()) chip[w.reg] = w.value;
  for (int reg = 0; reg < 256; ++reg) {
    const bool release = (reg >= 0x80 && reg <= 0x8D) || (reg >= 0x90 && reg <= 0x95);
    EXPECT_EQ(chip[reg], release ? 0xFF : 0) << std::hex << reg;
  }
}

TEST(StartUp, WithoutEightyByFiftyOnlyTheAdapterMessageShows) {
  Session s;
  // Set before Run, because start-up decides on the display before it draws the first screen.
  s.host.display.offers_50_rows = false;
  s.Run();
  ASSERT_EQ(s.exit_code, 1);
  EXPECT_EQ(s.host.screen.rows(), 25);
  EXPECT_EQ(s.host.RowText(1),
            "You need a VGA adapter and also a VGA monitor, this program uses 80x50 mode.    ");
  EXPECT_EQ(s.host.RowText(2), std::string(80, ' '));
  // The message ends its line, so the cursor waits on the empty second row.
  EXPECT_EQ(s.host.screen.cursor_row(), 2);
  EXPECT_TRUE(s.writes().empty()) << "the chip is never touched";
}

TEST(StartUp, FileNameIsCentredOnItsLength) {
  struct Case {
    std::string file_name;
    int column;
    std::string shown;
  };
  // Only the part after the last backslash is shown, cut to 12 characters; without a backslash
  // nothing is. The column is 40 less half of 17 plus the shown length: for SONGS, (17 + 5) / 2 =
  // 11 gives 29.
  const Case cases[] = {
      {"", 32, ""},
      {"C:\\SONGS", 29, "SONGS"},                       // c = 11 exactly
      {"C:\\MUSIC\\ABCDEFGH.HSC", 26, "ABCDEFGH.HSC"},  // c = 14.5 rounds to 14
      {"C:\\MUSIC\\A-VERY-LONG-NAME.HSC", 26, "A-VERY-LONG-"},
      {"NOSLASH.HSC", 32, ""},
  };
  for (const Case& c : cases) {
    Session s;
    s.tracker.song.CurrentFileName = c.file_name;
    s.Run();
    EXPECT_EQ(s.host.TextAt(35, c.column, 17), "Current filename:") << c.file_name;
    // Reads one cell beyond the name and expects a blank there, so a long name that was not cut
    // would fail.
    EXPECT_EQ(s.host.TextAt(35, c.column + 17, static_cast<int>(c.shown.size()) + 1), c.shown + " ")
        << c.file_name;
    if (!c.shown.empty()) {
      EXPECT_EQ(s.host.ForegroundAt(35, c.column + 17), 14);
    }
  }
}

}  // namespace
}  // namespace wavelorn::testing
