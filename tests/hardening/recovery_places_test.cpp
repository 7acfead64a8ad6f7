// Where recovered songs go when the state folder is missing or unusable: a private
// folder of the user's in the temporary directory, never one another user planted;
// paths of any length; and the message on the way out says where the song went and
// why there, or that it went nowhere.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/recovery_store.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

namespace fs = std::filesystem;

const Bytes kSong = {'s', 'o', 'n', 'g'};
const Bytes kVictim = {'k', 'e', 'e', 'p'};

// A folder path longer than the 1024 bytes a fixed buffer would hold, under `base`.
std::string LongPath(const std::string& base) {
  std::string path = base;
  for (int i = 0; i < 12; ++i) path += "/" + std::string(120, static_cast<char>('a' + i));
  return path;
}

struct Ended {
  bool by_signal = false;
  std::string said;
};

// A process with the store installed and a song kept, ended by SIGTERM.
Ended EndWithSong(const std::string& state, const std::string& fallback) {
  int said[2];
  EXPECT_EQ(pipe(said), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(said[1], STDERR_FILENO);
    platform::HostRecoveryStore store(state, fallback);
    platform::InstallRecoveryOnSignals(store);
    store.KeepForEnd(kSong, "tune");
    kill(getpid(), SIGTERM);
    _exit(3);
  }
  close(said[1]);
  Ended ended;
  char buffer[4096];
  for (ssize_t got; (got = read(said[0], buffer, sizeof buffer)) > 0;)
    ended.said.append(buffer, static_cast<size_t>(got));
  close(said[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ended.by_signal = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
  return ended;
}

std::vector<std::string> EndedCopies(const std::string& folder) {
  std::vector<std::string> copies;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing))
    if (entry.path().string().ends_with("-ended.hsc")) copies.push_back(entry.path().string());
  return copies;
}

TEST(RecoveryPlaces, TheEndedSongGoesToTheFirstPlaceThatWorksAndTheMessageSaysWhy) {
  TempDir dir;
  dir.Write("a-file", {});
  const std::string unusable = dir.File("a-file/state");  // under a plain file
  const std::string fallback = dir.File("tmp/wavelorn-0");
  struct Case {
    const char* what;
    std::string state;
    std::string where;  // the folder the copy lands in, "" for none
    std::string says;
  };
  const Case cases[] = {
      {"a usable state folder", dir.File("state/wavelorn"), dir.File("state/wavelorn"),
       "wavelorn: the song had unsaved changes; they were written to " +
           dir.File("state/wavelorn/tune-")},
      {"no state folder named", "", fallback,
       "wavelorn: the song had unsaved changes; neither XDG_STATE_HOME nor HOME names a state "
       "folder, so they were written to " + fallback + "/tune-"},
      {"a state folder that cannot be made", unusable, fallback,
       "wavelorn: the song had unsaved changes; the state folder " + unusable +
           " could not be used, so they were written to " + fallback + "/tune-"},
      {"a state path past 1024 bytes", LongPath(dir.File("long")), LongPath(dir.File("long")),
       "they were written to " + LongPath(dir.File("long")) + "/tune-"},
  };
  for (const Case& c : cases) {
    fs::remove_all(fallback);
    const Ended ended = EndWithSong(c.state, fallback);
    EXPECT_TRUE(ended.by_signal) << c.what;
    EXPECT_NE(ended.said.find(c.says), std::string::npos) << c.what << "\n" << ended.said;
    const auto copies = EndedCopies(c.where);
    ASSERT_EQ(copies.size(), 1u) << c.what;
    EXPECT_NE(ended.said.find(copies[0] + "\n"), std::string::npos) << "the whole path is said";
    std::ifstream in(copies[0], std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), kSong) << c.what;
    if (c.where == fallback) {
      EXPECT_EQ(fs::status(fallback).permissions(), fs::perms::owner_all) << "private";
    }
  }

  // Nowhere at all: said so, naming both places.
  dir.Write("tmp-file", {});
  const Ended nowhere = EndWithSong(unusable, dir.File("tmp-file/wavelorn-0"));
  EXPECT_TRUE(nowhere.by_signal);
  EXPECT_EQ(nowhere.said,
            "wavelorn: the song had unsaved changes and could not be written anywhere: the state "
            "folder " + unusable + " could not be used, and neither could " +
                dir.File("tmp-file/wavelorn-0") + "\n");
}

// The temporary directory is shared: a fallback folder that is a link, or another
// user's, is not used, and what it points to is left alone.
TEST(RecoveryPlaces, APlantedFallbackFolderIsRefused) {
  TempDir dir;
  fs::create_directory(dir.File("elsewhere"));
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("wavelorn-linked"));
  fs::create_directory(dir.File("wavelorn-theirs"));
  chmod(dir.File("wavelorn-theirs").c_str(), 0777);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(dir.File("wavelorn-theirs").c_str(), 65534, 65534), 0);
  }
  for (const char* planted : {"wavelorn-linked", "wavelorn-theirs"}) {
    if (std::string(planted) == "wavelorn-theirs" && !root) continue;
    platform::HostRecoveryStore store("", dir.File(planted));
    EXPECT_EQ(store.WriteCopy(kSong, "tune", true), "") << planted;
    EXPECT_TRUE(fs::is_empty(dir.File(planted))) << planted;
  }
  EXPECT_TRUE(fs::is_empty(dir.File("elsewhere")));
  // Our own folder, left open to others by hand, is closed and used.
  fs::create_directory(dir.File("wavelorn-mine"));
  chmod(dir.File("wavelorn-mine").c_str(), 0755);
  platform::HostRecoveryStore mine("", dir.File("wavelorn-mine"));
  EXPECT_NE(mine.WriteCopy(kSong, "tune", true), "");
  EXPECT_EQ(fs::status(dir.File("wavelorn-mine")).permissions(), fs::perms::owner_all);
}

// Links planted at the names a copy would take are passed over, never written through.
TEST(RecoveryPlaces, LinksPlantedAtTheCopysNamesAreNotFollowed) {
  TempDir dir, place;
  dir.Write("victim", kVictim);
  const std::string scratch = ".recovering-" + std::to_string(getpid());
  fs::create_symlink(dir.File("victim"), place.File(scratch));
  // The names of this second and the next, in local time as the copies are named.
  std::vector<std::string> planted;
  for (time_t moment = time(nullptr); moment <= time(nullptr) + 1; ++moment) {
    tm local{};
    localtime_r(&moment, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    planted.push_back(std::string("tune-") + stamp + ".hsc");
    fs::create_symlink(dir.File("victim"), place.File(planted.back()));
  }
  platform::HostRecoveryStore store(place.path(), "");
  const std::string copy = store.WriteCopy(kSong, "tune", false);
  ASSERT_NE(copy, "");
  EXPECT_EQ(place.Read(fs::path(copy).filename()), kSong);
  EXPECT_EQ(dir.Read("victim"), kVictim);
  for (const std::string& name : planted) EXPECT_TRUE(fs::is_symlink(place.File(name))) << name;
}

}  // namespace
}  // namespace wavelorn::testing
