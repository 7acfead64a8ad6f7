// The directory reader on host names: which files pass the song filter, how names
// longer than the lists are shown, and what a directory with more entries than the
// lists hold gives.

#include "tracker/selector/directory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/selector/memory_files.h"
#include "tests/support/session.h"

namespace wavelorn::testing {
namespace {

using selector::ReadDirectory;

// Fills an in-memory drive, reads one of its directories and compares the lists left in the
// selector state. Reader joins the parts: its tracker is pointed at the MemoryFiles, so
// ReadDirectory sees only what a test has added. The lists count from 1, and the entries up to
// FileCount and DirCount are valid. Each entry has its full name and a text of twelve characters
// for display, the form that ListName is tested for on its own.
constexpr const char* kSongFilter = ".HSC.DFM.HS2";

struct Reader {
  Session s;
  MemoryFiles files;
  // Refers into s, so s has to stay declared before it.
  selector::SelectorState& state = s.tracker.selector;
  Reader() {
    files.AddDrive('C', "C:");
    // Has to happen before the first Read, which would otherwise go to the session's own files.
    s.tracker.platform.files = &files;
  }
  void Read(const std::string& directory) {
    // The filter is a run of extensions with their dots. An extension has to match one of them
    // whole: ".hs" occurs inside the filter, yet short.hs is not listed.
    ReadDirectory(s.tracker, directory + "\\*.*", kSongFilter);
  }
  std::vector<std::string> Files() const {
    // Entry 0 is skipped and the count ends the range, so blank entries behind the list are left
    // out.
    return {state.FileFullNames.begin() + 1, state.FileFullNames.begin() + 1 + state.FileCount};
  }
  std::vector<std::string> Dirs() const {
    return {state.DirFullNames.begin() + 1, state.DirFullNames.begin() + 1 + state.DirCount};
  }
};

TEST(ReadDirectory, ListsSongFilesWhateverTheCaseOfTheirExtension) {
  Reader r;
  for (const char* name :
       {"SONG.HSC", "SONG.HS2", "TUNE.DFM", "README.TXT", "NOEXT", "Mixed.Hsc", "lower.dfm",
        "two.dots.hs2", "song.hsc.bak", "short.hs", "long.hscx", ".hsc", "trailing.hsc "})
    r.files.AddFile(std::string("C:\\m\\") + name);
  r.files.AddDirectory("C:\\m\\folder.hsc");
  r.Read("C:\\m");
  // Only the last extension counts, so song.hsc.bak is out and two.dots.hs2 is in, and a blank
  // after the extension spoils the match. The order goes by character code: capitals before small
  // letters, and HS2 before HSC.
  EXPECT_EQ(r.Files(), (std::vector<std::string>{".hsc", "Mixed.Hsc", "SONG.HS2", "SONG.HSC",
                                                 "TUNE.DFM", "lower.dfm", "two.dots.hs2"}))
      << "in the platform's order; a directory is never a file";
  EXPECT_EQ(r.Dirs(), (std::vector<std::string>{"..", "folder.hsc"}));
  EXPECT_EQ(r.state.FileList[2], "Mixed.Hsc   ");
  EXPECT_EQ(r.state.DirList[1], "..          ");
}

TEST(ReadDirectory, ARootListsNoParentAndAnEmptyOneNoEntries) {
  Reader r;
  r.files.AddDirectory("C:\\empty");
  r.Read("C:");
  EXPECT_EQ(r.Dirs(), (std::vector<std::string>{"empty"}));
  EXPECT_EQ(r.files.listed.back(), "C:") << "a root is asked for as the drive alone";
  r.Read("C:\\empty");
  EXPECT_EQ(r.state.FileCount, 0);
  EXPECT_EQ(r.Dirs(), (std::vector<std::string>{".."}));
}

TEST(ReadDirectory, AnUnreadableDirectoryGivesEmptyListsAndForgetsTheLastOne) {
  Reader r;
  r.files.AddFile("C:\\m\\a.hsc");
  r.files.AddFile("C:\\bad\\b.hsc");
  // The directory exists and holds a song, but listing it fails. The loop below expects the same
  // result from one that does not exist.
  r.files.FailListing("C:\\bad", platform::kDiskNotReady);
  r.Read("C:\\m");
  ASSERT_EQ(r.state.FileCount, 1);
  for (const char* directory : {"C:\\bad", "C:\\missing"}) {
    r.Read(directory);
    EXPECT_EQ(r.state.FileCount, 0) << directory;
    EXPECT_EQ(r.state.DirCount, 0) << directory;
    // The first read put a.hsc here, so the entries themselves must be wiped and not just the
    // counts.
    EXPECT_EQ(r.state.FileList[1], std::string(12, ' '));
    EXPECT_EQ(r.state.FileFullNames[1], "");
  }
}

TEST(ReadDirectory, PutsTheFileAndDirectoryCursorsBackButNotTheDrives) {
  Reader r;
  for (int list = 1; list <= 3; ++list) {
    r.state.SelectorRow[list] = 7;
    r.state.SelectorOffset[list] = 20;
  }
  r.Read("C:");
  // Index 0 is unused. Lists 1 and 2 go back to row 1 and offset 0, while list 3, the drives,
  // keeps its 7 and 20.
  EXPECT_EQ(r.state.SelectorRow, (std::array<int, 4>{0, 1, 1, 7}));
  EXPECT_EQ(r.state.SelectorOffset, (std::array<int, 4>{0, 0, 0, 20}));
}

TEST(ReadDirectory, TheListsHoldEveryEntryOfABigDirectory) {
  // Regression: the lists stopped at 255 files and 64 subdirectories, silently.
  Reader r;
  r.files.AddNumbered("C:\\big", "T", 999, ".HSC");
  r.files.AddFile("C:\\big\\U1000.HSC");
  r.files.AddNumbered("C:\\big", "T", 300, ".TXT");
  r.files.AddNumbered("C:\\big", "!dir", 70, "", true);  // sorts before ".."
  r.Read("C:\\big");
  // 999 numbered songs and U1000 make 1000, as the 300 .TXT files do not pass the filter. The 70
  // folders and ".." make 71.
  ASSERT_EQ(r.state.FileCount, 1000);
  EXPECT_EQ(r.state.FileFullNames[1], "T001.HSC");
  EXPECT_EQ(r.state.FileFullNames[999], "T999.HSC");
  EXPECT_EQ(r.state.FileList[1000], "U1000.HSC   ");
  ASSERT_EQ(r.state.DirCount, 71);
  EXPECT_EQ(r.state.DirFullNames[70], "!dir070");
  EXPECT_EQ(r.state.DirFullNames[71], "..");

  // A smaller directory after it leaves nothing of the big one behind.
  r.files.AddFile("C:\\small\\a.hsc");
  r.Read("C:\\small");
  EXPECT_EQ(r.Files(), (std::vector<std::string>{"a.hsc"}));
  // This entry held T002.HSC after the big directory, so it must have been blanked.
  EXPECT_EQ(r.state.FileList[2], std::string(12, ' '));
}

TEST(ReadDirectory, TheWayUpIsListedOnceWhateverThePlatformLists) {
  // Regression: ".." twice among 63 folders wrote past the end of the folder list.
  Reader r;
  r.files.AddNumbered("C:\\twice", "d", 63, "", true);
  r.files.AddDirectory("C:\\twice\\..");  // listed besides the ".." every subdirectory has
  r.Read("C:\\twice");
  // 63 folders and a single "..", although the platform reports it twice.
  ASSERT_EQ(r.state.DirCount, 64);
  const std::vector<std::string> dirs = r.Dirs();
  EXPECT_EQ(std::count(dirs.begin(), dirs.end(), ".."), 1);
}

TEST(ListName, ShowsTwelveCharactersAndMarksACut) {
  // A cut name keeps a short extension: 7 characters, the mark and ".hsc" make 12. With a longer
  // one, such as ".backup", the first 11 characters and the mark remain. Length is counted after
  // conversion to code page 437, so a two-byte UTF-8 letter takes one place. The split literals
  // keep the b of "ber" from being read as part of the hex escape.
  const std::pair<std::string, std::string> cases[] = {
      {"SONG.HSC", "SONG.HSC    "},
      {"exactly12.hs", "exactly12.hs"},
      {"a-rather-long-name.hsc", "a-rathe~.hsc"},  // the extension stays in view
      {"abcdefghijklm.h", "abcdefghi~.h"},
      {"a-long-directory-name", "a-long-dire~"},
      {"version.2024.backup", "version.202~"},  // no short extension: the start is kept
      {".hidden-long-name", ".hidden-lon~"},
      {"\xC3\x9C"
       "ber.hsc",
       "\x9A"
       "ber.hsc    "},  // UTF-8 names show in code page 437
      {"\xC3\xA9t\xC3\xA9-long-song.hsc", "\x82t\x82-lon~.hsc"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(selector::ListName(name), shown) << name;
}

}  // namespace
}  // namespace wavelorn::testing
