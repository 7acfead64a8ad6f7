// A real directory of odd names through the real selector: thousands of entries, names
// whose bytes are not UTF-8, names of 255 bytes. The selector lists them all, and each
// odd name opens the song it names.

#include <gtest/gtest.h>

#include <filesystem>

#include "song/hsc_file.h"
#include "tests/files/file_fixtures.h"
#include "tests/hardening/song_files.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

TEST(OddDirectory, ThousandsOfEntriesAndNamesThatAreNotUtf8Or255BytesLong) {
  FileSession s;
  std::filesystem::create_directory(s.dir.File("odd"));
  // Listed by name, byte by byte: the two odd names first, then the numbered songs.
  const std::string not_utf8 = std::string("0\xff\xfe\x80 tune") + ".hsc";
  const std::string longest = "1" + std::string(250, 'x') + ".hsc";
  ASSERT_EQ(longest.size(), 255u);
  s.dir.Write("odd/" + not_utf8, TitledSongFile("NOT UTF-8"));
  s.dir.Write("odd/" + longest, TitledSongFile("LONGEST"));
  for (int i = 0; i < 3000; ++i) s.dir.Write("odd/song-" + std::to_string(1000 + i) + ".hsc", {});
  for (int i = 0; i < 100; ++i)
    std::filesystem::create_directory(s.dir.File("odd/dir-" + std::to_string(100 + i)));

  // The selector opens where it was left; the first time in the tracker's directory.
  const auto press = [&](const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      s.keys().Key(key);
      s.keys().Wait(0);
    }
  };
  press({kF9, kTab, kDown, kEnter, kEnter});  // into "odd", the first file
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.selector.FileCount, 3002) << "every song file";
    EXPECT_EQ(s.tracker.selector.DirCount, 101) << "\"..\" and the 100 subdirectories";
    EXPECT_EQ(s.tracker.song.SongTitle.substr(0, 9), "NOT UTF-8");
    EXPECT_EQ(s.tracker.song.CurrentFileName, s.dir.Dos("odd\\" + not_utf8));
  });
  press({kF9, kDown, kEnter});  // the second file
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.song.SongTitle.substr(0, 7), "LONGEST");
    EXPECT_EQ(s.tracker.song.CurrentFileName, s.dir.Dos("odd\\" + longest));
    EXPECT_EQ(s.tracker.selector.FileList[2], "1xxxxxx~.hsc");
  });
  s.Run();
  EXPECT_FALSE(s.exit_code);
  EXPECT_TRUE(s.keys().script_empty());
}

}  // namespace
}  // namespace wavelorn::testing
