// The file selector driven by keys on a file system in memory: what the box shows,
// walking through directories and drives, the name it returns, and how each key leaves.

#include <gtest/gtest.h>

#include "tests/selector/selector_session.h"
#include "tests/support/screen_picture.h"
#include "tests/support/song_cells.h"
#include "tracker/selector/selector_state.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
using selector::kDirList;
using selector::kDriveList;
using selector::kFileList;

// The selector draws its lists in a window of 13 rows, screen rows 18 to 30, below the top border,
// the path line and the divider at rows 15 to 17.
constexpr int kWindowTop = kBoxTop + 3;  // screen row of window row 1

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// Whether page 0 shows what it showed before the selector opened (saved in page 1).
bool ScreenRestored(const Session& s) {
  // All 50 rows of 80 cells are compared, so a leftover anywhere on the page counts, not only
  // inside the box. Cells compare with their colours, which catches text restored in the wrong
  // attribute.
  for (int row = 1; row <= 50; ++row)
    for (int column = 1; column <= 80; ++column)
      if (!(s.host.screen.At(0, row, column) == s.host.screen.At(1, row, column))) return false;
  return true;
}

// The window row that shows list `list` highlighted (7 on 0), 0 for none.
int HighlightedRow(const Session& s, int list) {
  // One column is enough to probe: the first character of an entry, which is column 16 for files,
  // 36 for directories and 58 for drives.
  const int column = list == kFileList  ? kBoxLeft + 3
                     : list == kDirList ? kBoxLeft + 23
                                        : kBoxLeft + 45;
  int found = 0;
  // A second highlighted row turns the result into -1, and it stays -1 after that. A test
  // expecting a row number therefore also proves that no other row of that list is highlighted.
  for (int row = 1; row <= 13; ++row)
    if (s.host.ForegroundAt(kWindowTop + row - 1, column) == 7 &&
        s.host.BackgroundAt(kWindowTop + row - 1, column) == 0)
      found = found == 0 ? row : -1;
  return found;
}

TEST(FileSelector, OpensOnTheStartDirectoryWithThreeLists) {
  SelectorSession s;
  AddMusicMachine(s.files);
  s.Open();
  EXPECT_FALSE(s.returned);
  EXPECT_TRUE(
      ScreenReads(s.host, kBoxTop, kBoxLeft, R"(┌──────────────────────────────────────────────────┐
│Path:C:\srv\music\new\                            │
╞════════════════════╤════════════════════╤════════╡
│  Song.HSC         ░│ ..                 │  A:    │
│  Tune.Dfm         ░│ drafts             │  C:    │
│  a-rathe~.hsc     █│ hsc.dir            │  D:    │
│  ballad.hs2       ░│                    │  E:    │
│  old.song.HSC     ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
│                   ░│                    │        │
└────────────────────┴────────────────────┴────────┘
)"));
  EXPECT_EQ(s.ThumbRow(), 3) << "entry 1 of 5: 2.6 rounds to 3";
  // Opening reads the directory once; a second read would add another element here.
  EXPECT_EQ(s.files.listed, (std::vector<std::string>{"C:\\srv\\music\\new"}));

  auto& h = s.host;
  EXPECT_EQ(h.ForegroundAt(16, 14), 0);
  EXPECT_EQ(h.BackgroundAt(16, 14), 7);
  // The path field runs from column 19 to 63. The path itself ends at column 35, so 40 and 63
  // check that the blanks after it have the same colours.
  for (int column : {19, 40, 63}) {
    EXPECT_EQ(h.ForegroundAt(16, column), 8) << column;
    EXPECT_EQ(h.BackgroundAt(16, column), 7) << column;
  }
  // The bar is 14 columns wide: the 12 characters of the entry at columns 16 to 27 and one blank
  // on either side. Column 14, next to the border, keeps the normal background.
  for (int column = 15; column <= 28; ++column) {
    EXPECT_EQ(h.ForegroundAt(18, column), 7) << column;
    EXPECT_EQ(h.BackgroundAt(18, column), 0) << column;
  }
  EXPECT_EQ(h.BackgroundAt(18, 14), 7);
  EXPECT_EQ(h.BackgroundAt(19, 16), 7);
  EXPECT_EQ(h.BackgroundAt(18, 36), 7) << "only the active list shows its selection";
  EXPECT_EQ(h.screen.cursor_row(), 18);
  EXPECT_EQ(h.screen.cursor_column(), 16);
  EXPECT_TRUE(h.screen.cursor_visible());
  EXPECT_EQ(h.screen.cursor_first_scan_line(), 5);
  EXPECT_EQ(h.screen.cursor_last_scan_line(), 6);
  // The box is 17 rows high and 52 columns wide, so it ends at row 31 and column 64. The probes
  // lie just past those edges.
  EXPECT_EQ(h.TextAt(32, 25, 1), " ") << "nothing outside the box is drawn";
  EXPECT_EQ(h.TextAt(15, 65, 16), Blanks(16));
  // In page 1, column 25 of row 15 has the corner of the menu's frame and column 13 is blank,
  // although on page 0 the box has its own corner at column 13. The page was therefore saved
  // before the box was drawn.
  EXPECT_EQ(h.screen.At(1, 15, 25).character, 0xDA) << "page 1 holds the menu's frame";
  EXPECT_EQ(h.screen.At(1, 15, 13).character, ' ');
}

TEST(FileSelector, ThumbFollowsTheSelectionAndDownStopsAtTheLastFile) {
  // Thumb row of entries 1..n: n / count x 13, halves to the even row (6.5 gives 6).
  const std::vector<std::vector<int>> cases = {
      {3, 5, 8, 10, 13},
      {6, 13},
      {1, 3, 4, 5, 6, 8, 9, 10, 12, 13},
  };
  for (const std::vector<int>& thumbs : cases) {
    // Each case needs at least two files, because the check after Up reads the thumb of entry
    // count - 1.
    const int count = static_cast<int>(thumbs.size());
    SelectorSession s;
    s.files.AddDrive('C', "C:\\songs");
    s.files.AddNumbered("C:\\songs", "S", count, ".HSC");
    for (int entry = 1; entry <= count + 1; ++entry) {  // the last Down finds no entry below
      const int expected = std::min(entry, count);
      // The steps queued here run only inside Open, after this loop has ended. That is why
      // expected is captured by value, while s and thumbs, which outlive Open, can be captured by
      // reference.
      s.keys().Then([&s, &thumbs, expected] {
        EXPECT_EQ(s.ThumbRow(), thumbs[expected - 1]) << expected << " of " << thumbs.size();
        EXPECT_EQ(HighlightedRow(s, kFileList), expected);
        EXPECT_EQ(s.host.screen.cursor_row(), kWindowTop + expected - 1);
      });
      s.keys().Key(kDown);
    }
    // The loop has pressed Down count + 1 times, two more than it takes to reach the last file.
    // One Up must still move to the file before it, which shows that the surplus presses were not
    // stored up.
    s.keys().Key(kUp);
    s.keys().Then([&] {
      EXPECT_EQ(HighlightedRow(s, kFileList), count - 1);
      EXPECT_EQ(s.ThumbRow(), thumbs[count - 2]);
    });
    s.Open();
    EXPECT_FALSE(s.returned);
  }
}

TEST(FileSelector, ALongListScrollsOneEntryAtATime) {
  SelectorSession s;
  s.files.AddDrive('C', "C:\\many");
  s.files.AddNumbered("C:\\many", "F", 30, ".HSC");
  // Twelve presses go from entry 1 to entry 13, the last row of the window, so nothing has
  // scrolled yet.
  for (int i = 0; i < 12; ++i) s.keys().Key(kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kFileList, 1), "F001.HSC    ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 13);
  });
  for (int i = 0; i < 18; ++i) s.keys().Key(kDown);  // the last one finds entry 30 already
  s.keys().Then([&] {
    // With entry 30 on row 13 the window starts at 30 - 12 = 18.
    EXPECT_EQ(s.Entry(kFileList, 1), "F018.HSC    ");
    EXPECT_EQ(s.Entry(kFileList, 13), "F030.HSC    ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 13);
    EXPECT_EQ(s.ThumbRow(), 13);
  });
  // Going up first moves the highlight through the window. Entry 18 is reached on row 1 with the
  // same 13 entries still showing, and the list scrolls only from the next Up on.
  for (int i = 0; i < 12; ++i) s.keys().Key(kUp);
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kFileList, 1), "F018.HSC    ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 1);
  });
  // Seventeen presses lead from entry 18 to entry 1, and the last one finds nothing above it.
  for (int i = 0; i < 18; ++i) s.keys().Key(kUp);
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kFileList, 1), "F001.HSC    ");
    EXPECT_EQ(s.Entry(kFileList, 13), "F013.HSC    ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 1);
    EXPECT_EQ(s.ThumbRow(), 1) << "1 / 30 x 13 rounds to 0, shown on row 1";
  });
  s.Open();
}

TEST(FileSelector, EveryFileAndFolderOfABigDirectoryCanBeReached) {
  // Regression: Down stopped at the 255th file and the 64th folder.
  SelectorSession s;
  s.files.AddDrive('C', "C:\\big");
  s.files.AddNumbered("C:\\big", "T", 999, ".HSC");
  // The names start with '!' because it sorts before '.', which puts ".." behind all 70 folders as
  // entry 71. Reaching ".." at the bottom thus proves that the folder list has no shorter limit.
  s.files.AddNumbered("C:\\big", "!dir", 70, "", true);
  // From the first file 998 presses reach the last, so 7 are left over. The folder list below
  // needs 70 of its 75.
  for (int i = 0; i < 1005; ++i) s.keys().Key(kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kFileList, 13), "T999.HSC    ");
    EXPECT_EQ(s.Entry(kFileList, 1), "T987.HSC    ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 13);
    EXPECT_EQ(s.ThumbRow(), 13);
  });
  s.keys().Key(kTab);
  for (int i = 0; i < 75; ++i) s.keys().Key(kDown);
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kDirList, 12), "!dir070     ");
    EXPECT_EQ(s.Entry(kDirList, 13), "..          ");
  });
  // Tab goes from files to directories to drives and back to files. The Enter that follows returns
  // T999.HSC, so the file list kept its selection while the other lists were active.
  s.Press({kTab, kTab});
  s.keys().Key(kEnter);
  s.Open();
  EXPECT_EQ(s.result, "C:\\big\\T999.HSC");
}

TEST(FileSelector, WalksOutToTheRootAndBackIntoAnEmptyDirectory) {
  SelectorSession s;
  AddMusicMachine(s.files);
  // Every step into a directory makes the file list active again, so each further step of this
  // walk has to begin with Tab.
  s.keys().Key(kTab);
  s.keys().Then([&] {
    EXPECT_EQ(HighlightedRow(s, kDirList), 1);
    EXPECT_EQ(HighlightedRow(s, kFileList), 0);
    EXPECT_EQ(s.host.screen.cursor_column(), kBoxLeft + 23);
  });
  s.keys().Key(kEnter);  // ".."
  s.keys().Then([&] {
    // PathLine gives 45 characters. The path with its closing backslash takes 13 of them here, and
    // the blanks show that the longer path drawn before was wiped.
    EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\" + Blanks(32));
    EXPECT_EQ(s.Entry(kFileList, 1), "best.hsc    ");
    EXPECT_EQ(s.Entry(kFileList, 2), Blanks(12));
    EXPECT_EQ(s.Entry(kDirList, 1), "..          ");
    EXPECT_EQ(s.Entry(kDirList, 2), "new         ");
    EXPECT_EQ(s.Entry(kDirList, 3), "old         ");
    EXPECT_EQ(HighlightedRow(s, kFileList), 1) << "the file list is active again";
    EXPECT_EQ(HighlightedRow(s, kDirList), 0);
  });
  // Two more steps up, through C:\srv to the root. The entry ".." comes first in both directories,
  // so no Down is needed.
  for (int i = 0; i < 2; ++i) {
    s.Press({kTab, kEnter});
  }
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "C:\\" + Blanks(42)) << "the root of C";
    EXPECT_EQ(s.Entry(kFileList, 1), "SONG.HSC    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "srv         ") << "a root lists no ..";
    EXPECT_EQ(s.Entry(kDirList, 2), Blanks(12));
    // DrivePaths is indexed by drive number, with A as 1 and C as 3. It stores a directory without
    // the closing backslash that the path line shows, so a root is just "C:".
    EXPECT_EQ(s.tracker.selector.DrivePaths[3], "C:");
  });
  s.Press({kTab, kEnter});                // srv
  s.Press({kTab, kDown, kEnter});         // music
  s.Press({kTab, kDown, kDown, kEnter});  // old, which is empty
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\old\\" + Blanks(28));
    EXPECT_EQ(s.Entry(kFileList, 1), "no files    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "..          ");
    EXPECT_EQ(s.ThumbRow(), 13) << "1 / 1 x 13";
  });
  s.keys().Key(kEnter);  // on "no files": nothing
  // The seven reads are new, music, srv and the root on the way out, then srv, music and old on
  // the way back in.
  s.keys().Then([&] { EXPECT_EQ(s.files.listed.size(), 7u) << "no directory read again"; });
  s.Open();
  EXPECT_FALSE(s.returned);
  EXPECT_EQ(s.result, "");
  EXPECT_EQ(s.tracker.selector.DrivePaths[3], "C:\\srv\\music\\old");
}

TEST(FileSelector, ChangesDrivesAndShowsAFloppyFromItsRoot) {
  SelectorSession s;
  AddMusicMachine(s.files);
  // The drive list starts on its first entry, A:, even though the selector opened on C:.
  s.Press({kTab, kTab});
  s.keys().Then([&] {
    EXPECT_EQ(HighlightedRow(s, kDriveList), 1);
    EXPECT_EQ(s.host.screen.cursor_column(), kBoxLeft + 45);
  });
  s.keys().Key(kEnter);  // A:
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.selector.CurrentDrive, 1);
    EXPECT_EQ(s.PathLine(), "A:\\" + Blanks(42)) << "not A:\\SAVES, where A stood at start";
    EXPECT_EQ(s.Entry(kFileList, 1), "DISK.HSC    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "SAVES       ");
  });
  // The drives are listed as A:, C:, D: and E:, so three Downs from the top reach E:. Being an
  // empty root it has neither files nor "..", and both lists show their placeholder.
  s.Press({kTab, kTab, kDown, kDown, kDown, kEnter});  // E:, empty
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "E:\\" + Blanks(42));
    EXPECT_EQ(s.Entry(kFileList, 1), "no files    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "no dir's    ");
  });
  s.Press({kTab, kEnter});  // on "no dir's": nothing
  s.keys().Then([&] {
    // If the placeholder were taken for a directory name, the last path read and the stored path
    // of E: would both have changed. The directory list also stays active, unlike after a real
    // step.
    EXPECT_EQ(s.files.listed.back(), "E:");
    EXPECT_EQ(s.tracker.selector.DrivePaths[5], "E:");
    EXPECT_EQ(HighlightedRow(s, kDirList), 1);
  });
  s.keys().Key(kTab);
  s.keys().Then(
      [&] { EXPECT_EQ(HighlightedRow(s, kDriveList), 1) << "the drive list starts over"; });
  // C: returns to the directory it was in before A: and E: were visited, because each drive keeps
  // its own entry in DrivePaths.
  s.Press({kDown, kEnter});  // C: again, where it was left
  s.keys().Then([&] { EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\new\\" + Blanks(28)); });
  s.Open();
  EXPECT_FALSE(s.returned);
}

TEST(FileSelector, EnterOnAFileReturnsItsFullNameAndRestoresTheScreen) {
  struct Case {
    std::vector<std::string> keys;
    std::string result;
  };
  // The third case returns the whole name although the list shows it shortened to "a-rathe~.hsc".
  // The fifth climbs three levels to the root, where the name must follow a single backslash. The
  // last changes to D: and enters its first directory.
  const Case cases[] = {
      {{kEnter}, "C:\\srv\\music\\new\\Song.HSC"},
      {{kDown, kEnter}, "C:\\srv\\music\\new\\Tune.Dfm"},
      {{kDown, kDown, kEnter}, "C:\\srv\\music\\new\\a-rather-long-name.hsc"},
      {{kDown, kDown, kDown, kDown, kEnter}, "C:\\srv\\music\\new\\old.song.HSC"},
      {{kTab, kEnter, kTab, kEnter, kTab, kEnter, kEnter}, "C:\\SONG.HSC"},
      {{kTab, kTab, kDown, kDown, kEnter, kTab, kEnter, kEnter}, "D:\\TUNES\\SONG.HSC"},
  };
  for (const Case& c : cases) {
    SelectorSession s;
    AddMusicMachine(s.files);
    for (const std::string& key : c.keys) s.Press({key});
    s.Open();
    EXPECT_TRUE(s.returned) << c.result;
    EXPECT_EQ(s.result, c.result);
    EXPECT_TRUE(ScreenRestored(s)) << c.result << "\n" << s.host.Dump(15, 31);
    EXPECT_EQ(s.tracker.menu.PendingCommand, 0);
  }
}

TEST(FileSelector, FunctionKeysOneToFourLeaveForAnEditor) {
  const std::string keys[] = {kF1, kF2, kF3, kF4};
  for (int n = 1; n <= 4; ++n) {
    SelectorSession s;
    AddMusicMachine(s.files);
    // The preset text shows that a function key leaves the caller's string alone, even with a file
    // selected. Only PendingCommand tells which key was pressed.
    s.result = "as passed";
    s.Press({kDown, keys[n - 1]});
    s.Open();
    EXPECT_TRUE(s.returned) << n;
    EXPECT_EQ(s.tracker.menu.PendingCommand, n);
    EXPECT_EQ(s.result, "as passed");
    EXPECT_TRUE(ScreenRestored(s)) << n;
    // While the box is shown, column 25 of row 15 lies in the middle of its top border, so a
    // corner there can only belong to the menu.
    EXPECT_EQ(s.host.TextAt(15, 25, 1), "\xDA") << "the menu's frame is back";
  }
}

TEST(FileSelector, EscLeavesWithoutANameAndWithTheBoxStillShown) {
  SelectorSession s;
  AddMusicMachine(s.files);
  // Tab comes first so that Esc is tried from a list other than the files.
  s.Press({kTab, kEsc});
  s.Open();
  EXPECT_TRUE(s.returned);
  EXPECT_EQ(s.result, "");
  EXPECT_EQ(s.tracker.menu.PendingCommand, 0);
  EXPECT_FALSE(ScreenRestored(s)) << "the caller restores the screen";
  EXPECT_EQ(s.host.TextAt(kBoxTop, kBoxLeft, 1), "\xDA");
}

TEST(FileSelector, OpensAgainWhereTheLastCallEnded) {
  SelectorSession s;
  AddMusicMachine(s.files);
  // The first call walks up to C:\srv\music and is left with the second directory selected. The
  // directory must survive into the next call, the active list and its selection must not.
  s.Press({kTab, kEnter, kTab, kDown, kEsc});
  s.Open();
  // The second script makes sense only if Esc ended the first call, so the test stops here
  // otherwise.
  ASSERT_TRUE(s.returned);
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\" + Blanks(32));
    EXPECT_EQ(HighlightedRow(s, kFileList), 1) << "each call starts on the first file";
  });
  s.keys().Key(kEnter);
  s.OpenAgain();
  EXPECT_EQ(s.result, "C:\\srv\\music\\best.hsc");
}

TEST(FileSelector, PlaybackGoesOnWhileTheSelectorWaits) {
  SelectorSession s;
  AddMusicMachine(s.files);
  size_t writes_at_play = 0;
  int row_before = 0;
  s.keys().Then([&] { SetCell(s.tracker.song, 0, 8, 0, 25); });  // C-3 on row 8
  s.keys().Key(kF5);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    writes_at_play = s.writes().size();
  });
  s.keys().Wait(1.0);
  s.keys().Key(kDown);
  s.keys().Then([&] {
    // Row 8 holds the only note entered here. Playback has to be past it before the chip writes
    // counted at F5 can be expected to have grown.
    EXPECT_GT(s.tracker.playback.CurrentRow, 8) << "rows played while the box waited";
    EXPECT_GT(s.writes().size(), writes_at_play) << "and the note sounded on the chip";
    EXPECT_EQ(s.host.TextAt(50, 2, 9), "Sequence:");
    EXPECT_EQ(HighlightedRow(s, kFileList), 2) << "keys still work";
    // A song started over by the second F5 would show as a smaller row number than this one.
    row_before = s.tracker.playback.CurrentRow;
  });
  s.keys().Key(kF5);  // ignored while playing: the song does not start over
  s.keys().Then([&] { EXPECT_GE(s.tracker.playback.CurrentRow, row_before); });
  s.Press({kTab, kEnter});  // walking into a directory does not stop it
  s.keys().Wait(0.5);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    EXPECT_GT(s.tracker.playback.CurrentRow, row_before);
  });
  s.keys().Key(kF8);
  size_t writes_at_stop = 0;
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
    EXPECT_EQ(s.host.RowText(50), Blanks(80));
    // The count taken here is also the index of the first write made after the stop, which is how
    // the reset's first register is looked up below.
    writes_at_stop = s.writes().size();
  });
  s.keys().Key(kF8);  // while nothing plays it still resets the chip
  s.keys().Then([&] {
    EXPECT_EQ(s.writes().size(), writes_at_stop + kChipResetWrites);
    EXPECT_EQ(s.writes()[writes_at_stop].reg, 0x00);
  });
  s.Open();
  EXPECT_FALSE(s.returned);
}

TEST(FileSelector, APathLongerThanTheBoxRunsToTheScreenEdgeOnly) {
  SelectorSession s;
  AddMusicMachine(s.files);
  const std::string deep = "a-directory-whose-name-is-far-too-long-for-any-box";  // 50 characters
  s.files.AddFile("C:\\srv\\music\\new\\drafts\\" + deep + "\\deep.hsc");
  s.Press({kTab, kDown, kEnter});  // drafts: 23 characters, still inside the box
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\new\\drafts\\" + Blanks(21));
    EXPECT_EQ(s.host.TextAt(16, 64, 1), "\xB3");
  });
  // The path is now 24 + 50 + 1 = 75 characters long. From column 19 only 62 fit before the screen
  // ends, and they run over the right border at column 64.
  s.Press({kTab, kDown, kEnter});
  std::vector<platform::Cell> heading;
  s.keys().Then([&] {
    const std::string path = "C:\\srv\\music\\new\\drafts\\" + deep + "\\";
    EXPECT_EQ(s.host.TextAt(16, 19, 62), path.substr(0, 62)) << "cut at column 80";
    EXPECT_EQ(s.host.TextAt(17, 1, 12), Blanks(12)) << "nothing wrapped onto the next row";
    EXPECT_EQ(s.host.TextAt(17, 13, 1), "\xC6");
    EXPECT_EQ(s.Entry(kFileList, 1), "deep.hsc    ");
  });
  s.Press({kTab, kEnter});  // back up: what the long path covered beside the box comes back
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "C:\\srv\\music\\new\\drafts\\" + Blanks(21));
    EXPECT_EQ(s.host.TextAt(16, 64, 1), "\xB3");
    // The border must come back in the box's colours, black on grey, while columns 65 to 80 return
    // to what page 1 saved.
    EXPECT_EQ(s.host.ForegroundAt(16, 64), 0);
    EXPECT_EQ(s.host.BackgroundAt(16, 64), 7);
    for (int column = 65; column <= 80; ++column)
      EXPECT_EQ(s.host.screen.At(0, 16, column), s.host.screen.At(1, 16, column)) << column;
  });
  s.Open();
}

TEST(FileSelector, DirectoriesOpenByTheirOwnNamesWhateverTheyHold) {
  // These names could be mistaken for something else: one contains "..", one equals the
  // placeholder of an empty directory list, and one is too long to show in full. Each must open by
  // its stored name, not by its text on screen.
  SelectorSession s;
  s.files.AddDrive('C', "C:\\x");
  s.files.AddFile("C:\\x\\a..b\\in-dots.hsc");
  s.files.AddFile("C:\\x\\no dir's\\in-quote.hsc");
  s.files.AddFile("C:\\x\\My Songs - the complete collection\\with blanks.HSC");
  s.Press({kTab, kDown, kEnter});  // "My Songs - ...", which sorts first
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kDirList, 1), "..          ");
    EXPECT_EQ(s.Entry(kFileList, 1), "with bl~.HSC");
    // The stored path has the full name, while the list shows only its first 11 characters and
    // "~".
    EXPECT_EQ(s.tracker.selector.DrivePaths[3], "C:\\x\\My Songs - the complete collection");
  });
  s.Press({kTab, kEnter});
  s.keys().Then([&] {
    EXPECT_EQ(s.Entry(kDirList, 2), "My Songs - ~");
    EXPECT_EQ(s.Entry(kDirList, 3), "a..b        ");
    EXPECT_EQ(s.Entry(kDirList, 4), "no dir's    ");
  });
  s.Press({kTab, kDown, kDown, kEnter});  // "a..b" is a directory like any other, not the way up
  s.keys().Then([&] { EXPECT_EQ(s.Entry(kFileList, 1), "in-dots.hsc "); });
  s.Press(
      {kTab, kEnter, kTab, kDown, kDown, kDown, kEnter});  // "no dir's" is a real directory here
  s.keys().Key(kEnter);
  s.Open();
  EXPECT_EQ(s.result, "C:\\x\\no dir's\\in-quote.hsc");
}

TEST(FileSelector, ADriveThatCannotBeReadShowsAnEmptyDirectory) {
  SelectorSession s;
  AddMusicMachine(s.files);
  // The selector passes a root without a backslash, so the failure is registered under "D:". D:
  // has files in this setup, and the empty lists therefore come from the failed read alone.
  s.files.FailListing("D:", platform::kDiskNotReady);
  s.Press({kTab, kTab, kDown, kDown, kEnter});
  s.keys().Then([&] {
    EXPECT_EQ(s.PathLine(), "D:\\" + Blanks(42));
    EXPECT_EQ(s.Entry(kFileList, 1), "no files    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "no dir's    ");
  });
  s.keys().Key(kEnter);
  s.Open();
  EXPECT_FALSE(s.returned);
  EXPECT_FALSE(s.exit_code) << "no error reached the trap";
}

TEST(FileSelector, WithoutAnyDriveNothingCanBeChosen) {
  SelectorSession s;
  // This replaces the pointer that the session's constructor set, and must come before Open, whose
  // start-up detects the drives.
  s.tracker.platform.files = nullptr;
  s.keys().Then([&] {
    // With no drive path to show, only the closing backslash is drawn.
    EXPECT_EQ(s.PathLine(), "\\" + Blanks(44));
    EXPECT_EQ(s.Entry(kFileList, 1), "no files    ");
    EXPECT_EQ(s.Entry(kDirList, 1), "no dir's    ");
    EXPECT_EQ(s.Entry(kDriveList, 1), "  ");
  });
  // Enter is tried in each of the three lists, and Down in the drive list, where no second entry
  // exists to move to.
  s.Press({kEnter, kTab, kEnter, kTab, kDown, kEnter, kDown});
  s.keys().Then([&] {
    EXPECT_EQ(HighlightedRow(s, kDriveList), 1);
    EXPECT_EQ(s.tracker.selector.SelectorRow[kDriveList], 1);
  });
  s.Open();
  EXPECT_FALSE(s.returned);
  EXPECT_EQ(s.tracker.selector.CurrentDrive, 3);
}

}  // namespace
}  // namespace wavelorn::testing
