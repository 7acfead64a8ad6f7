// The save command from the main menu: the field and the name it offers, the overwrite
// question answered Y, N and Esc, and the failures that must never cost the musician
// the file they had: a read-only target, a full disk, a name that cannot be a file.

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(SaveCommand, AReadOnlyTargetIsRefusedAndLeftAlone) {
  // Made read-only on the real file system: the check holds when the tests run as root.
  for (const Bytes& old : {kOldFile, Bytes{}}) {
    SaveSession s;
    s.dir.Write("locked.hsc", old);
    chmod(s.dir.File("locked.hsc").c_str(), 0444);
    s.SaveAs("locked.hsc");
    if (!old.empty()) {
      s.ExpectMessage(27, "File exist, overwrite? (Y/N)");
      s.keys().Type("Y");
    }
    s.ExpectMessage(25, "Error overwriting. ReadOnly!?");
    s.keys().Type(" ");
    s.keys().Then([&] { EXPECT_EQ(ChangedRows(s.host, s.before), ""); });
    s.RunToEnd();
    EXPECT_EQ(s.dir.Read("locked.hsc"), old);
    EXPECT_EQ(s.tracker.errors.FileErrorCode, 70);
    EXPECT_EQ(s.dir.Names(), (std::vector<std::string>{"WAVELORN.BNK", "locked.hsc"}));
  }
}

TEST(SaveCommand, AFullDiskKeepsTheOldFile) {
  for (const bool existing : {true, false}) {
    SaveSession s(true);
    s.keys().Then([&] { s.failing.free_bytes = 2000; });
    if (existing) s.dir.Write("song.hsc", kOldFile);
    s.SaveAs("song.hsc");
    if (existing) {
      s.ExpectMessage(27, "File exist, overwrite? (Y/N)");
      s.keys().Type("Y");
    }
    s.ExpectMessage(27, "Error writing. Disk full!?");
    s.keys().Type(" ");
    s.keys().Then([&] { EXPECT_EQ(ChangedRows(s.host, s.before), ""); });
    s.RunToEnd();
    EXPECT_EQ(s.dir.Read("song.hsc"), existing ? kOldFile : Bytes{});
    EXPECT_EQ(s.dir.Has("song.hsc"), existing);
    EXPECT_EQ(s.failing.commits, s.commits_before);
    EXPECT_EQ(s.tracker.errors.FileErrorCode, 61);
    EXPECT_EQ(s.dir.Names().size(), existing ? 2u : 1u) << "no scratch file left";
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
