// No edit lost on load, new song or quit: a song with unsaved changes is written to the
// recovery folder before a load or a new song replaces it, or quitting ends it, and the
// musician is told where; the copy is the file a save would have written. A song as it
// was loaded or saved, or changed and changed back, writes nothing and says nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/recovery_store.h"
#include "tests/files/file_fixtures.h"
#include "tests/patterns/editor_script.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

enum class Replacing { kLoad, kErase, kRemoveInstruments, kQuit };
enum class Before { kChanged, kUnchanged, kChangedBack };

struct ReplaceCase {
  Replacing replacing;
  Before before;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
  constexpr const char* kReplacing[] = {"load", "erase", "remove instruments", "quit"};
  constexpr const char* kBefore[] = {"changed", "unchanged", "changed back"};
  *out << kReplacing[static_cast<int>(c.replacing)] << " of a song "
       << kBefore[static_cast<int>(c.before)];
}

// The other song a load brings in: one note in pattern 0.
Bytes OtherSong() {
  auto other = std::make_unique<song::Song>();
  other->Patterns[0][0] = 61;
  MemoryWriter out;
  song::WriteSongFile(*other, out, nullptr);
  return out.bytes;
}

// A path below a plain file: no folder can ever be made there.
std::string Unmakeable(const TempDir& dir, const std::string& name) {
  dir.Write("file", {1});
  return dir.File("file") + "/" + name;
}

// A tracker on the real file system whose recovered songs go to `place`, or nowhere.
struct ReplaceSession : FileSession {
  TempDir place;
  TempDir blocked;
  platform::HostRecoveryStore store;
  explicit ReplaceSession(bool writable = true)
      : store(writable ? place.path() : Unmakeable(blocked, "state"),
              writable ? place.path() + "-fallback" : Unmakeable(blocked, "fallback")) {
    tracker.platform.recovery = &store;
  }

  // The musician's work: a note and a title, in the pattern editor and the options.
  void Compose(Before before) {
    if (before == Before::kUnchanged) return;
    Press(*this, kF2);
    Press(*this, "Q");
    if (before == Before::kChangedBack) Press(*this, Ctrl('Z'));
    Press(*this, kEsc);
  }
  void Replace(Replacing replacing) {
    switch (replacing) {
      case Replacing::kLoad:
        Press(*this, kF9);
        Press(*this, kEnter);  // the one song of the folder
        break;
      case Replacing::kErase:
        keys().Key(Ctrl('N'));
        keys().Type("YN");
        break;
      case Replacing::kRemoveInstruments:
        keys().Key(Ctrl('N'));
        keys().Type("NY");
        break;
      case Replacing::kQuit:
        keys().Key(Ctrl('Q'));
        keys().Type("Y");
        break;
    }
  }
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(place.path())) return names;
    for (const std::string& name : place.Names())
      if (name[0] != '.') names.push_back(name);
    return names;
  }
};

// What the same work saved with Ctrl-S writes.
Bytes SavedWork(Before before) {
  ReplaceSession s;
  s.Compose(before);
  s.keys().Key(Ctrl('S'));
  s.keys().Type("saved.hsc");
  s.keys().Key(kEnter);
  s.keys().Type(" ");
  s.Run();
  return s.dir.Read("saved.hsc");
}

class ReplacedSong : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplacedSong, IsWrittenFirstWhenChangedAndTheMusicianIsTold) {
  const ReplaceCase& c = GetParam();
  const bool changed = c.before == Before::kChanged;
  const bool quitting = c.replacing == Replacing::kQuit;
  ReplaceSession s;
  s.dir.Write("other.hsc", OtherSong());
  s.Compose(c.before);
  s.Replace(c.replacing);
  std::string shown_path;
  s.keys().Then([&] {
    if (quitting) return;
    if (!changed) {
      EXPECT_NE(s.host.TextAt(23, 2, 1), "\xC9") << "no word on a copy:\n" << s.host.Dump(22, 27);
      return;
    }
    const std::string said = "The song replaced had unsaved changes. They were written to:";
    const size_t at = s.host.RowText(24).find(said);
    ASSERT_NE(at, std::string::npos) << s.host.Dump(22, 27);
    EXPECT_EQ(s.host.ForegroundAt(24, static_cast<int>(at) + 1), 12);
    EXPECT_EQ(s.host.BackgroundAt(24, static_cast<int>(at) + 1), 4);
    EXPECT_EQ(s.host.TextAt(23, 2, 1), "\xC9");
    std::string path = s.host.TextAt(25, 3, 76);
    path.erase(0, path.find_first_not_of(' '));
    path.erase(path.find_last_not_of(' ') + 1);
    shown_path = path;
  });
  s.keys().Type(" ");
  s.keys().Then([&] {
    if (!quitting) {
      EXPECT_NE(s.host.TextAt(23, 2, 1), "\xC9") << "the screen under it is back";
    }
  });
  s.Run();

  const auto copies = s.Copies();
  if (!changed) {
    EXPECT_EQ(copies, std::vector<std::string>{});
    EXPECT_EQ(s.last_words, "");
  } else {
    ASSERT_EQ(copies.size(), 1u);
    const std::string& copy = copies[0];
    EXPECT_TRUE(copy.starts_with("untitled-")) << copy;
    EXPECT_TRUE(copy.ends_with(quitting ? "-ended.hsc" : "-replaced.hsc")) << copy;
    EXPECT_EQ(s.place.Read(copy), SavedWork(c.before)) << "what a save writes";
    if (quitting) {
      EXPECT_EQ(s.last_words,
                "wavelorn: the song had unsaved changes; they were written to " +
                    s.place.File(copy));
    } else {
      EXPECT_EQ(shown_path, s.place.File(copy));
    }
  }
  // And the command did what it does.
  switch (c.replacing) {
    case Replacing::kLoad:
      EXPECT_EQ(s.tracker.song.Patterns[0][0], 61);
      break;
    case Replacing::kErase:
    case Replacing::kRemoveInstruments:
      EXPECT_EQ(s.tracker.song.Patterns[0][0], c.replacing == Replacing::kErase ? 0 : changed ? 25 : 0);
      break;
    case Replacing::kQuit:
      EXPECT_EQ(s.exit_code, 0);
      EXPECT_EQ(s.host.RowText(1).substr(0, 40), "Thank you for using Wavelorn version 2.0");
      break;
  }
}

std::vector<ReplaceCase> AllCases() {
  std::vector<ReplaceCase> cases;
  for (Replacing replacing :
       {Replacing::kLoad, Replacing::kErase, Replacing::kRemoveInstruments, Replacing::kQuit})
    for (Before before : {Before::kChanged, Before::kUnchanged, Before::kChangedBack})
      cases.push_back({replacing, before});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplacedSong, ::testing::ValuesIn(AllCases()));

// A copy that cannot be written anywhere is said, and the load or the quit goes on.
TEST(ReplacedSongNotWritten, TheLoadAndTheQuitGoOnAndSaySo) {
  {
    ReplaceSession s(false);
    s.dir.Write("other.hsc", OtherSong());
    s.Compose(Before::kChanged);
    s.Replace(Replacing::kLoad);
    s.keys().Then([&] {
      EXPECT_NE(s.host.RowText(24).find("The song replaced had unsaved changes."),
                std::string::npos);
      EXPECT_NE(s.host.RowText(25).find("No copy of it could be written."), std::string::npos);
    });
    s.keys().Type(" ");
    s.Run();
    EXPECT_EQ(s.tracker.song.Patterns[0][0], 61) << "loaded all the same";
  }
  ReplaceSession s(false);
  s.Compose(Before::kChanged);
  s.Replace(Replacing::kQuit);
  s.Run();
  EXPECT_EQ(s.exit_code, 0);
  EXPECT_EQ(s.last_words, "wavelorn: the song had unsaved changes and could not be written anywhere");
}

// The clipboard outlives a load, so a phrase goes from one song into the next; the
// loaded song opens with no mark.
TEST(ReplacedSongClipboard, APhraseCopiedBeforeALoadPastesIntoTheLoadedSong) {
  ReplaceSession s;
  s.dir.Write("other.hsc", OtherSong());
  s.keys().Then([&] {
    for (int row = 0; row < 4; ++row) s.tracker.song.Patterns[0][song::CellOffset(row, 0)] = 49;
  });
  Press(s, kF2);
  Press(s, Alt('L'));
  Press(s, Alt('C'));
  Press(s, kEsc);
  s.Replace(Replacing::kLoad);
  s.keys().Type(" ");  // past the word on where the first song went
  Press(s, kF2);
  s.keys().Then([&] {
    EXPECT_FALSE(s.tracker.pattern_editor.Mark.marked);
    EXPECT_EQ(s.host.BackgroundAt(8, 9), 2);
  });
  PressTimes(s, kRight, 2);
  Press(s, Alt('V'));
  s.Run();
  EXPECT_EQ(s.tracker.song.Patterns[0][0], 61) << "the loaded song";
  for (int row = 0; row < 64; ++row)
    EXPECT_EQ(s.tracker.song.Patterns[0][song::CellOffset(row, 1)], row < 4 ? 49 : 0) << row;
}

}  // namespace
}  // namespace wavelorn::testing
