// The name a save writes: a name typed without an extension gets ".HSC", so the song is
// among the files the selector lists and can be loaded again; one with any extension is
// written as typed. The name shown as the song's own stays what it was.

#include <gtest/gtest.h>

#include "tests/files/file_fixtures.h"
#include "tracker/selector/directory.h"

namespace wavelorn::testing {
namespace {

using platform::keys::Ctrl;
using platform::keys::kEnter;

struct NameCase {
  const char* typed;
  const char* written;
  bool listed;  // among the song files of the selector
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.typed << '"'; }

class SaveName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SaveName, IsWrittenAsTheSelectorCanFindIt) {
  const NameCase& c = GetParam();
  FileSession s;
  s.keys().Then([&] { s.tracker.song.Patterns[0][0] = 25; });
  s.keys().Key(Ctrl('S'));
  s.keys().Type(c.typed);
  s.keys().Key(kEnter);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(24, 32, 14), "Save complete."); });
  s.keys().Type(" ");
  s.keys().Then([&] {
    selector::ReadDirectory(s.tracker, s.dir.Dos() + "\\*.*", ".HSC.DFM.HS2");
  });
  s.Run();
  std::vector<std::string> expected = {"WAVELORN.BNK", c.written};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(s.dir.Names(), expected);
  EXPECT_EQ(s.dir.Read(c.written)[1587], 25) << "the song is in it";
  const auto& selector = s.tracker.selector;
  EXPECT_EQ(selector.FileCount, c.listed ? 1 : 0);
  if (c.listed) {
    EXPECT_TRUE(selector.FileFullNames[1].ends_with(c.written)) << selector.FileFullNames[1];
  }
  EXPECT_EQ(s.tracker.song.CurrentFileName, "") << "saving does not rename the song";
}

INSTANTIATE_TEST_SUITE_P(Names, SaveName,
                         ::testing::Values(NameCase{"mysong", "mysong.HSC", true},
                                           NameCase{"MYSONG", "MYSONG.HSC", true},
                                           NameCase{"my song", "my song.HSC", true},
                                           NameCase{"tune.", "tune.HSC", true},
                                           NameCase{"tune.hsc", "tune.hsc", true},
                                           NameCase{"tune.HSC", "tune.HSC", true},
                                           NameCase{"tune.HS2", "tune.HS2", true},
                                           NameCase{"tune.txt", "tune.txt", false},
                                           NameCase{"tune.old.hsc", "tune.old.hsc", true}));

// The question about an existing file is asked of the file the save would replace: the
// one with the extension added.
TEST(SaveNameOverwrite, AsksAboutTheNameWithItsExtension) {
  FileSession s;
  s.dir.Write("tune.HSC", {'o', 'l', 'd'});
  s.keys().Key(Ctrl('S'));
  s.keys().Type("tune");
  s.keys().Key(kEnter);
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(24, 27, 28), "File exist, overwrite? (Y/N)"); });
  s.keys().Type("n");
  s.Run();
  EXPECT_EQ(s.dir.Read("tune.HSC"), (Bytes{'o', 'l', 'd'}));
  EXPECT_FALSE(s.dir.Has("tune"));
}

// A folder in the name may hold a dot; only the file's own name counts.
TEST(SaveNameFolder, ADotInAFolderIsNoExtension) {
  FileSession s;
  std::filesystem::create_directory(s.dir.File("v1.0"));
  s.keys().Key(Ctrl('S'));
  s.keys().Type("v1.0\\tune");
  s.keys().Key(kEnter);
  s.keys().Type(" ");
  s.Run();
  EXPECT_TRUE(s.dir.Has("v1.0/tune.HSC"));
}

}  // namespace
}  // namespace wavelorn::testing
