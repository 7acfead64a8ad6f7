// Unsaved work is never lost: a copy every few minutes while changes stay unsaved,
// kept to the newest few; the song written as the program is ended from outside
// (SIGTERM, SIGHUP) or by the general handler, with word of where it went; nothing
// written for a song as it was loaded, saved or started. Copies are real song files
// that load back as the song.

#include "tracker/shell/recovery.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/host/recovery_store.h"
#include "song/hsc_file.h"
#include "tests/files/file_fixtures.h"
#include "tests/patterns/editor_script.h"
#include "tracker/shell/errors.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

std::vector<std::string> Copies(const TempDir& place, const std::string& ending = ".hsc") {
  std::vector<std::string> names;
  for (const std::string& name : place.Names())
    if (name.size() > ending.size() && name.ends_with(ending) && name[0] != '.')
      names.push_back(name);
  return names;
}

int NoteOf(const Bytes& file) {
  auto loaded = std::make_unique<song::Song>();
  song::ReadSongFile(*loaded, file);
  return loaded->Patterns[0][0];
}

// A tracker on the real file system whose recovered songs go to `place`.
struct RecoverySession : FileSession {
  TempDir place;
  platform::HostRecoveryStore store{place.path()};
  RecoverySession() { tracker.platform.recovery = &store; }
  // F2, the note C in the pattern editor's first cell, Esc: a change nobody saved.
  void Compose() {
    Press(*this, kF2);
    Press(*this, "Q");
    Press(*this, kEsc);
  }
};

TEST(Recovery, ACopyEveryFewMinutesWhileChangesStayUnsaved) {
  RecoverySession s;
  s.keys().Wait(10 * 60);
  s.keys().Then(
      [&] { EXPECT_EQ(Copies(s.place), std::vector<std::string>{}) << "nothing changed"; });
  s.Compose();
  s.keys().Wait(shell::kCopyEveryS - 10);
  s.keys().Then([&] { EXPECT_EQ(Copies(s.place).size(), 0u) << "not yet"; });
  s.keys().Wait(20);
  s.keys().Then([&] {
    const auto copies = Copies(s.place);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].starts_with("untitled-")) << copies[0];
    EXPECT_EQ(NoteOf(s.place.Read(copies[0])), 25) << "the copy holds the change";
  });
  s.keys().Wait(3 * shell::kCopyEveryS);
  s.keys().Then([&] { EXPECT_EQ(Copies(s.place).size(), 1u) << "no copy of the same song again"; });
  s.keys().Key(Ctrl('S'));
  s.keys().Type("mine.hsc");
  s.keys().Key(kEnter);
  s.keys().Type(" ");
  s.keys().Wait(3 * shell::kCopyEveryS);
  s.Run();
  EXPECT_EQ(Copies(s.place).size(), 1u) << "a saved song needs no copies";
  EXPECT_TRUE(s.dir.Has("mine.hsc"));
}

// Notes from a MIDI keyboard change the song without a key being read.
TEST(Recovery, AChangeWithoutAKeyIsCopiedToo) {
  RecoverySession s;
  s.keys().Wait(1);
  s.keys().Then([&] { s.tracker.song.Patterns[0][0] = 49; });
  s.keys().Wait(shell::kCopyEveryS + 10);
  s.Run();
  const auto copies = Copies(s.place);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(NoteOf(s.place.Read(copies[0])), 49);
}

TEST(Recovery, OnlyTheNewestFewCopiesOfASongAreKept) {
  TempDir place;
  platform::HostRecoveryStore store(place.path());
  const Bytes song = {1, 2, 3};
  std::vector<std::string> written;
  for (int i = 0; i < 12; ++i) written.push_back(store.WriteCopy(song, "tune", false));
  const std::string ended = store.WriteCopy(song, "tune", true);
  const std::string other = store.WriteCopy(song, "../other song", false);

  std::vector<std::string> expected;
  for (size_t i = written.size() - platform::HostRecoveryStore::kCopiesKept; i < written.size();
       ++i)
    expected.push_back(std::filesystem::path(written[i]).filename());
  expected.push_back(std::filesystem::path(ended).filename());
  expected.push_back(std::filesystem::path(other).filename());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Copies(place), expected) << "the newest five, the ended one, the other song's";
  EXPECT_TRUE(ended.ends_with("-ended.hsc"));
  EXPECT_EQ(std::filesystem::path(other).parent_path(), place.path()) << "no name leaves the place";
  EXPECT_TRUE(std::filesystem::path(other).filename().string().starts_with("_._other_song-"));
  for (const std::string& path : expected) EXPECT_EQ(place.Read(path), song);
}

// The tracker in a child process, ended from outside once it has `composed` or not.
struct EndedChild {
  int status = 0;
  std::string said;  // what it wrote on its error output
};

EndedChild EndFromOutside(const TempDir& place, const TempDir& dir, bool composed, int signal) {
  int ready[2], said[2];
  EXPECT_EQ(pipe(ready), 0);
  EXPECT_EQ(pipe(said), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(said[1], STDERR_FILENO);
    platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
    platform::HostRecoveryStore store(place.path());
    platform::InstallRecoveryOnSignals(store);
    Session s;
    s.tracker.platform.files = &files;
    s.tracker.platform.recovery = &store;
    if (composed) {
      Press(s, kF2);
      Press(s, "Q");
      Press(s, kEsc);
    }
    s.keys().Then([&] {
      if (write(ready[1], "!", 1) != 1) _exit(2);
    });
    s.keys().Wait(1e9);
    s.Run();
    _exit(3);
  }
  close(ready[1]);
  close(said[1]);
  char byte = 0;
  EXPECT_EQ(read(ready[0], &byte, 1), 1);
  kill(pid, signal);
  EndedChild ended;
  waitpid(pid, &ended.status, 0);
  char buffer[512];
  for (ssize_t got; (got = read(said[0], buffer, sizeof buffer)) > 0;)
    ended.said.append(buffer, static_cast<size_t>(got));
  close(ready[0]);
  close(said[0]);
  return ended;
}

TEST(Recovery, ASongEndedFromOutsideIsWrittenAndTheUserIsTold) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    TempDir place, dir;
    const EndedChild ended = EndFromOutside(place, dir, true, signal);
    EXPECT_TRUE(WIFSIGNALED(ended.status) && WTERMSIG(ended.status) == signal)
        << "the program still ends by the signal";
    const auto copies = Copies(place, "-ended.hsc");
    ASSERT_EQ(copies.size(), 1u) << signal;
    EXPECT_EQ(NoteOf(place.Read(copies[0])), 25);
    EXPECT_EQ(ended.said, "wavelorn: the song had unsaved changes; they were written to " +
                              place.File(copies[0]) + "\n");
  }
  TempDir place, dir;
  const EndedChild untouched = EndFromOutside(place, dir, false, SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(untouched.status));
  EXPECT_EQ(Copies(place), std::vector<std::string>{}) << "nothing unsaved, nothing written";
  EXPECT_EQ(untouched.said, "");
}

TEST(Recovery, TheGeneralHandlerWritesTheSongBeforeItsMessageWaits) {
  RecoverySession s;
  s.tracker.song.CurrentFileName = "C:\\songs\\Tune.HSC";
  s.Compose();
  s.keys().Then([&] { shell::RaiseError(s.tracker, platform::kDeviceIoError); });
  s.keys().Then([&] {
    EXPECT_EQ(s.host.RowText(1).substr(0, 33), "Unknown error occured, number 57 ");
    EXPECT_EQ(Copies(s.place, "-ended.hsc").size(), 1u) << "written while the message waits";
  });
  s.keys().Type(" ");
  s.Run();
  EXPECT_EQ(s.exit_code, 1);
  const auto copies = Copies(s.place, "-ended.hsc");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].starts_with("Tune-")) << copies[0];
  EXPECT_EQ(s.tracker.recovery.written_at_end, s.place.File(copies[0]));
  EXPECT_EQ(NoteOf(s.place.Read(copies[0])), 25);
}

TEST(Recovery, AStartedOrNewSongIsNotAChange) {
  enum class Way { kStarted, kMadeNew, kStartUpFailed };
  for (const Way way : {Way::kStarted, Way::kMadeNew, Way::kStartUpFailed}) {
    RecoverySession s;
    if (way == Way::kMadeNew) {
      s.Compose();
      s.keys().Then([&] { s.tracker.song.SongTitle = "KEPT BY A NEW SONG"; });
      s.keys().Key(Ctrl('N'));
      s.keys().Type("YY");  // patterns, sequence and instruments erased
      s.keys().Type(" ");   // past the word on where the composed song was written
    }
    if (way == Way::kStartUpFailed) {
      // The library is a directory: reading it ends the program at start-up.
      std::filesystem::create_directory(s.dir.File("WAVELORN.BNK"));
    } else {
      s.keys().Then([&] { shell::RaiseError(s.tracker, platform::kDeviceIoError); });
    }
    s.keys().Type(" ");
    s.Run();
    const int case_number = static_cast<int>(way);
    EXPECT_EQ(s.exit_code, 1) << case_number;
    EXPECT_EQ(Copies(s.place, "-ended.hsc"), std::vector<std::string>{})
        << "nothing unsaved: " << case_number;
    EXPECT_EQ(s.tracker.recovery.written_at_end, "") << case_number;
  }
}

}  // namespace
}  // namespace wavelorn::testing
