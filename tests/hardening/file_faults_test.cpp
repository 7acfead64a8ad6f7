// Faults of the file system met in whole sessions: a full disk, a read-only file, a
// read-only directory, a song that vanishes between the listing and the opening, a
// directory deleted while the overwrite question waits, a library file that cannot be
// rewritten. In each the musician sees a message, the program goes on, and every file
// that was there before is there after with the same bytes, with no scratch file left.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "song/commands/commands.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Every file below the directory by its relative name, with its bytes.
std::map<std::string, Bytes> Tree(const TempDir& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), dir.path());
    files[name] = dir.Read(name);
  }
  return files;
}

struct FaultCase {
  const char* what;
  // Prepares the directory and the failing twin, then scripts the session's keys up to
  // the message; `s` has started up.
  std::function<void(FileSession& s)> script;
  std::string message;
  // Files the case itself takes away, as another program would.
  std::vector<std::string> taken_away;
};

void SaveAs(FileSession& s, const std::string& name) {
  s.keys().Key(Ctrl('S'));
  s.keys().Type(name);
  s.keys().Key(kEnter);
}

const Bytes kSong = {'o', 'l', 'd', ' ', 's', 'o', 'n', 'g'};

TEST(FileFaults, EachShowsAMessageAndDamagesNothing) {
  const FaultCase cases[] = {
      {"full disk",
       [](FileSession& s) {
         s.failing.free_bytes = 1000;
         SaveAs(s, "song.hsc");
         s.keys().Type("Y");
       },
       "Error writing. Disk full!?",
       {}},
      {"read-only file",
       [](FileSession& s) {
         chmod(s.dir.File("song.hsc").c_str(), 0444);
         SaveAs(s, "song.hsc");
         s.keys().Type("Y");
       },
       "Error overwriting. ReadOnly!?",
       {}},
      {"read-only directory",
       [](FileSession& s) {
         chmod(s.dir.File("sub").c_str(), 0555);
         SaveAs(s, "sub\\new.hsc");
       },
       "Invalid filename to save.",
       {}},
      // Regression: a song already in a read-only folder got "Invalid filename" at once,
      // as though its name could not be a file, instead of the overwrite question.
      {"an existing song in a read-only directory",
       [](FileSession& s) {
         chmod(s.dir.File("sub").c_str(), 0555);
         SaveAs(s, "sub\\tune.hsc");
         s.keys().Then([&s] {
           EXPECT_NE(s.host.RowText(24).find("File exist, overwrite? (Y/N)"), std::string::npos);
         });
         s.keys().Type("Y");
       },
       "Error overwriting. ReadOnly!?",
       {}},
      {"a song vanishes between listing and opening",
       [](FileSession& s) {
         s.keys().Key(kF9);
         s.keys().Then([&s] { std::filesystem::remove(s.dir.File("gone.hsc")); });
         s.keys().Key(kEnter);  // the first file listed: gone.hsc
       },
       "Error loading. Can't read file!?",
       {"gone.hsc"}},
      {"the directory is deleted during the overwrite question",
       [](FileSession& s) {
         SaveAs(s, "sub\\tune.hsc");
         s.keys().Then([&s] { std::filesystem::remove_all(s.dir.File("sub")); });
         s.keys().Type("Y");
       },
       "Invalid filename to save.",
       {"sub/tune.hsc"}},
      {"the library file cannot be rewritten",
       [](FileSession& s) {
         chmod(s.dir.File("WAVELORN.BNK").c_str(), 0444);
         s.keys().Then([&s] {
           s.tracker.bank.BankCount = 1;
           s.tracker.bank.BankNames[1] = "Changed";
           song::commands::SaveBank(s.tracker);
         });
       },
       "Error saving WAVELORN.BNK!?",
       {}},
  };
  for (const FaultCase& c : cases) {
    FileSession s(true);
    s.dir.Write("gone.hsc", kSong);
    s.dir.Write("song.hsc", kSong);
    s.dir.Write("WAVELORN.BNK", {1, 0, 'P', 'i', 'a', 'n', 'o'});
    std::filesystem::create_directory(s.dir.File("sub"));
    s.dir.Write("sub/tune.hsc", kSong);
    const std::map<std::string, Bytes> before = Tree(s.dir);
    s.tracker.song.SongTitle = "WORK IN PROGRESS";

    c.script(s);
    bool shown = false;
    s.keys().Then([&] { shown = s.host.RowText(24).find(c.message) != std::string::npos; });
    s.keys().Type(" ");
    s.keys().Key(kEsc);
    s.Run();

    EXPECT_TRUE(shown) << c.what << ": the message was not shown";
    EXPECT_TRUE(s.keys().script_empty()) << c.what;
    EXPECT_FALSE(s.exit_code) << c.what << ": the program must go on";
    std::map<std::string, Bytes> expected = before;
    for (const std::string& name : c.taken_away) expected.erase(name);
    EXPECT_EQ(Tree(s.dir), expected) << c.what << ": a file was damaged, lost or left behind";
  }
}

}  // namespace
}  // namespace wavelorn::testing

namespace wavelorn::testing {
namespace {

// A library kept elsewhere through a link: the link stays a link whatever the tracker
// writes, even while the file it names does not exist yet.
TEST(FileFaults, ALibraryLinkIsWrittenThroughAndNeverReplaced) {
  struct Case {
    const char* what;
    std::string link_to;  // relative to the directory
    bool target_made;     // the start-up makes the empty library the link names
  };
  const Case cases[] = {
      {"a dangling link", "library/mine.bnk", true},
      {"a link through a link", "second-link", true},
      {"a link into a missing directory", "nowhere/mine.bnk", false},
  };
  for (const Case& c : cases) {
    FileSession s;
    std::filesystem::create_directory(s.dir.File("library"));
    std::filesystem::create_symlink("library/mine.bnk", s.dir.File("second-link"));
    std::filesystem::create_symlink(c.link_to, s.dir.File("WAVELORN.BNK"));
    s.StartUp();
    ASSERT_FALSE(s.exit_code) << c.what;
    EXPECT_TRUE(std::filesystem::is_symlink(s.dir.File("WAVELORN.BNK"))) << c.what;
    EXPECT_EQ(std::filesystem::read_symlink(s.dir.File("WAVELORN.BNK")), c.link_to) << c.what;
    EXPECT_EQ(s.dir.Has("library/mine.bnk"), c.target_made) << c.what;
    if (!c.target_made) continue;

    s.tracker.bank.BankCount = 1;
    s.tracker.bank.BankNames[1] = "Organ";
    s.RunProcedure([&] { song::commands::SaveBank(s.tracker); });
    EXPECT_TRUE(std::filesystem::is_symlink(s.dir.File("WAVELORN.BNK"))) << c.what;
    EXPECT_EQ(s.dir.Read("library/mine.bnk").size(), 2 + 27u) << c.what;
  }
}

}  // namespace
}  // namespace wavelorn::testing
