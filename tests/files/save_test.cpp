// The save command from the main menu: the field and the name it offers, the overwrite
// question answered Y, N and Esc, and the failures that must never cost the musician
// the file they had: a read-only target, a full disk, a name that cannot be a file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "song/hsc_file.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using platform::keys::Ctrl;
using platform::keys::kEnter;
using platform::keys::kEsc;

const Bytes kOldFile = {'o', 'l', 'd'};

// The file the song in the session should be saved as.
Bytes Expected(const Tracker& tracker) {
  auto copy = std::make_unique<song::Song>(tracker.song);
  MemoryWriter out;
  song::WriteSongFile(*copy, out, nullptr);
  return out.bytes;
}

struct SaveSession : FileSession {
  // The screen to come back to is the menu after a save left at once: the highlight
  // on the save entry and the song's title shown.
  explicit SaveSession(bool fail_on_demand = false) : FileSession(fail_on_demand) {
    keys().Then([this] {
      tracker.song.SongTitle = "SAVED";
      tracker.song.OrderList[0] = 2;
      tracker.song.Patterns[2][7] = 42;
    });
    keys().Key(Ctrl('S'));
    keys().Key(kEsc);
    keys().Then([this] {
      before = Snapshot(host);
      commits_before = failing.commits;
    });
  }
  // Ctrl-S, then the name typed after what the field offers, then Enter.
  void SaveAs(const std::string& typed) {
    keys().Key(Ctrl('S'));
    keys().Type(typed);
    keys().Key(kEnter);
  }
  void ExpectMessage(int column, const std::string& text, int foreground = 12) {
    keys().Then([=, this] {
      EXPECT_EQ(host.TextAt(24, column, static_cast<int>(text.size())), text);
      EXPECT_EQ(host.ForegroundAt(24, column), foreground);
      EXPECT_EQ(host.BackgroundAt(24, column), 4);
    });
  }
  void RunToEnd() {
    Run();
    EXPECT_TRUE(keys().script_empty()) << "every message waited for its key";
    EXPECT_FALSE(exit_code);
    EXPECT_EQ(tracker.errors.ErrorTrap, shell::ErrorHandler::kGeneral)
        << "after a save, the general handler again";
  }
  std::vector<std::string> before;
  int commits_before = 0;
};

TEST(SaveCommand, ANewFileIsWrittenWithoutAQuestionAndConfirmed) {
  SaveSession s;
  s.keys().Key(Ctrl('S'));
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(30, 25, 5), "File:");
    EXPECT_EQ(s.host.ForegroundAt(30, 25), 7);
    EXPECT_EQ(s.host.TextAt(30, 30, 41), std::string(41, ' ')) << "empty name, empty field";
  });
  s.keys().Type("new.hsc");
  s.keys().Key(kEnter);
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(24, 32, 14), "Save complete.");
    EXPECT_EQ(s.host.ForegroundAt(24, 32), 14);
    EXPECT_TRUE(s.host.BlinkAt(24, 32));
    EXPECT_EQ(s.dir.Read("new.hsc"), Expected(s.tracker)) << "written before the confirmation";
  });
  s.keys().Type(" ");
  s.keys().Then([&] { EXPECT_EQ(s.host.TextAt(30, 25, 5), "     ") << "the screen is back"; });
  s.RunToEnd();
  EXPECT_EQ(s.dir.Read("new.hsc").size(), 1587 + 3 * 1152u);
  EXPECT_EQ(s.dir.Names(), (std::vector<std::string>{"WAVELORN.BNK", "new.hsc"}))
      << "no scratch file left";
  EXPECT_EQ(s.tracker.song.CurrentFileName, "") << "saving does not change the name shown";
  EXPECT_EQ(s.tracker.song.InstrumentTable[127][0], 255) << "the title marker is stored in memory";
}

TEST(SaveCommand, TheOverwriteQuestionAnsweredYNAndEsc) {
  struct Case {
    std::string answer;
    bool replaced;
  };
  for (const Case& c :
       {Case{"y", true}, Case{"Y", true}, Case{"n", false}, Case{"N", false}, Case{kEsc, false}}) {
    SaveSession s;
    s.dir.Write("old.hsc", kOldFile);
    s.SaveAs("old.hsc");
    s.ExpectMessage(27, "File exist, overwrite? (Y/N)");
    s.keys().Type("x");  // not an answer
    s.keys().Key(c.answer);
    if (c.replaced) {
      s.ExpectMessage(32, "Save complete.", 14);
      s.keys().Type(" ");
    }
    s.keys().Then([&] {
      EXPECT_EQ(ChangedRows(s.host, s.before), "") << "the screen as before the command";
    });
    s.RunToEnd();
    EXPECT_EQ(s.dir.Read("old.hsc"), c.replaced ? Expected(s.tracker) : kOldFile) << c.answer;
    EXPECT_EQ(s.dir.Names(), (std::vector<std::string>{"WAVELORN.BNK", "old.hsc"}));
  }
}

TEST(SaveCommand, AnExistingEmptyFileIsReplacedWithoutAQuestion) {
  SaveSession s;
  s.dir.Write("empty.hsc", {});
  s.SaveAs("empty.hsc");
  s.ExpectMessage(32, "Save complete.", 14);
  s.keys().Type(" ");
  s.RunToEnd();
  EXPECT_EQ(s.dir.Read("empty.hsc"), Expected(s.tracker));
}

// A read-only target is refused, a full disk stops the writing: either way the file that
// was there stays as it was, and no scratch file is left beside it.
TEST(SaveCommand, AFailedSaveKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::optional<Bytes> old;  // the target before the save, if there was one
    bool read_only;            // else the disk fills up after 2000 bytes
    int message_column;
    std::string message;
    platform::ErrorNumber error;
  };
  const std::string kReadOnly = "Error overwriting. ReadOnly!?";
  const std::string kDiskFull = "Error writing. Disk full!?";
  const Case cases[] = {
      {"read-only file", kOldFile, true, 25, kReadOnly, platform::kPermissionDenied},
      {"read-only empty file", Bytes{}, true, 25, kReadOnly, platform::kPermissionDenied},
      {"full disk over a file", kOldFile, false, 27, kDiskFull, platform::kDiskFull},
      {"full disk, new file", std::nullopt, false, 27, kDiskFull, platform::kDiskFull},
  };
  const std::string name = "song.hsc";
  for (const Case& c : cases) {
    SaveSession s(/*fail_on_demand=*/!c.read_only);
    if (!c.read_only) s.keys().Then([&] { s.failing.free_bytes = 2000; });
    if (c.old) {
      s.dir.Write(name, *c.old);
      // Made read-only on the real file system: the check holds when the tests run as
      // root.
      if (c.read_only) chmod(s.dir.File(name).c_str(), 0444);
    }
    s.SaveAs(name);
    if (c.old && !c.old->empty()) {
      s.ExpectMessage(27, "File exist, overwrite? (Y/N)");
      s.keys().Type("Y");
    }
    s.ExpectMessage(c.message_column, c.message);
    s.keys().Type(" ");
    s.keys().Then([&] { EXPECT_EQ(ChangedRows(s.host, s.before), "") << c.what; });
    s.RunToEnd();
    EXPECT_EQ(s.dir.Has(name), c.old.has_value()) << c.what;
    if (c.old) {
      EXPECT_EQ(s.dir.Read(name), *c.old) << c.what;
    }
    EXPECT_EQ(s.failing.commits, s.commits_before) << c.what;
    EXPECT_EQ(s.tracker.errors.FileErrorCode, c.error) << c.what;
    const std::vector<std::string> left = c.old ? std::vector<std::string>{"WAVELORN.BNK", name}
                                                : std::vector<std::string>{"WAVELORN.BNK"};
    EXPECT_EQ(s.dir.Names(), left) << c.what << ": no scratch file left";
  }
}

TEST(SaveCommand, ANameThatCannotBeAFileWritesNothing) {
  for (const std::string name : {"nodir\\song.hsc", "Q:\\song.hsc", "."}) {
    SaveSession s;
    s.SaveAs(name);
    s.ExpectMessage(27, "Invalid filename to save.");
    s.keys().Type(" ");
    s.keys().Then([&] { EXPECT_EQ(ChangedRows(s.host, s.before), "") << name; });
    s.RunToEnd();
    EXPECT_NE(s.tracker.errors.FileErrorCode, 0) << name;
    EXPECT_EQ(s.dir.Names(), std::vector<std::string>{"WAVELORN.BNK"}) << name;
  }
}

TEST(SaveCommand, EscOrAnEmptyNameSavesNothing) {
  for (const std::string& key : {kEsc, kEnter}) {
    SaveSession s;
    s.keys().Key(Ctrl('S'));
    s.keys().Key(key);
    s.keys().Then([&] { EXPECT_EQ(ChangedRows(s.host, s.before), ""); });
    s.RunToEnd();
    EXPECT_EQ(s.dir.Names(), std::vector<std::string>{"WAVELORN.BNK"});
  }
}

TEST(SaveCommand, ASongImportedFromDfmIsOfferedAsHscBesideIt) {
  SaveSession s;
  s.keys().Then([&] { s.tracker.song.CurrentFileName = s.dir.Dos("tune.dfm"); });
  s.keys().Key(Ctrl('S'));
  s.keys().Then([&] {
    const std::string offered = s.dir.Dos("tune.HSC");
    EXPECT_EQ(s.host.TextAt(30, 30, static_cast<int>(offered.size())), offered);
    EXPECT_EQ(s.host.ForegroundAt(30, 30), 10);
  });
  s.keys().Key(kEnter);
  s.ExpectMessage(32, "Save complete.", 14);
  s.keys().Type(" ");
  s.RunToEnd();
  EXPECT_EQ(s.dir.Read("tune.HSC"), Expected(s.tracker));
  EXPECT_EQ(s.tracker.song.CurrentFileName, s.dir.Dos("tune.dfm"));
}

}  // namespace
}  // namespace wavelorn::testing
