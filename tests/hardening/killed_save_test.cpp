// Saves ended from outside: a program closed, terminated or killed while its overwrite
// question waits, or killed in the middle of the write. The question leaves nothing on
// the disk; what a killed write leaves is cleared by the next save of the same target,
// and never while the process that made it still runs. Each tracker runs in a child
// process of its own, so it can really be killed.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

const Bytes kOldSong = {'o', 'l', 'd'};

// A child process that runs `body` and then waits to be killed. `body` writes one byte
// to `ready` when the parent may look.
class Child {
 public:
  explicit Child(const std::function<void(int ready)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      body(fds[1]);
      for (;;) pause();
    }
    close(fds[1]);
    char byte = 0;
    ready_ = read(fds[0], &byte, 1) == 1;
    close(fds[0]);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { End(SIGKILL); }
  bool ready() const { return ready_; }
  pid_t pid() const { return pid_; }
  void End(int signal_number) {
    if (pid_ <= 0) return;
    kill(pid_, signal_number);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

void Signal(int ready) {
  const char byte = 1;
  if (write(ready, &byte, 1) != 1) _exit(2);
}

std::vector<std::string> ScratchFiles(const TempDir& dir) {
  std::vector<std::string> scratch;
  for (const std::string& name : dir.Names())
    if (name.find(".saving-") != std::string::npos) scratch.push_back(name);
  return scratch;
}

// A tracker on the real file system, current directory `dir`.
struct HostSession : Session {
  explicit HostSession(const TempDir& dir)
      : files(platform::HostFileSystem::DefaultDrives(), dir.path()) {
    tracker.platform.files = &files;
  }
  void SaveAs(const std::string& name) {
    keys().Key(Ctrl('S'));
    keys().Type(name);
    keys().Key(kEnter);
  }
  platform::HostFileSystem files;
};

TEST(KilledSave, EndedAtTheOverwriteQuestionLeavesNothingBehind) {
  for (const int signal_number : {SIGKILL, SIGTERM, SIGHUP}) {
    TempDir dir;
    dir.Write("song.hsc", kOldSong);
    Child child([&](int ready) {
      HostSession s(dir);
      s.SaveAs("song.hsc");
      s.keys().Then([&] { Signal(ready); });  // the question is on the screen now
      s.keys().Wait(1e9);
      s.Run();
    });
    ASSERT_TRUE(child.ready());
    EXPECT_EQ(ScratchFiles(dir), std::vector<std::string>{}) << "nothing while the question waits";
    child.End(signal_number);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAVELORN.BNK", "song.hsc"})) << signal_number;
    EXPECT_EQ(dir.Read("song.hsc"), kOldSong);
  }
}

TEST(KilledSave, AWriteKilledHalfWayIsClearedByTheNextSaveOfItsTarget) {
  TempDir dir;
  dir.Write("song.hsc", kOldSong);
  dir.Write("other.hsc", kOldSong);
  const auto half_write = [&](const std::string& name) {
    return [&dir, name](int ready) {
      platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
      std::unique_ptr<platform::FileWriter> writer;
      const uint8_t half[] = {'h', 'a', 'l', 'f'};
      if (files.CreateWriter(name, writer) != 0 || writer->Write(half, sizeof half) != 0) _exit(2);
      Signal(ready);
      for (;;) pause();
    };
  };
  Child killed(half_write("song.hsc"));
  Child other_target(half_write("other.hsc"));
  Child still_running(half_write("song.hsc"));
  ASSERT_TRUE(killed.ready() && other_target.ready() && still_running.ready());
  const std::string killed_scratch = ".song.hsc.saving-" + std::to_string(killed.pid()) + "-1";
  const std::string running_scratch =
      ".song.hsc.saving-" + std::to_string(still_running.pid()) + "-1";
  const std::string other_scratch =
      ".other.hsc.saving-" + std::to_string(other_target.pid()) + "-1";
  killed.End(SIGKILL);
  other_target.End(SIGKILL);
  ASSERT_TRUE(dir.Has(killed_scratch)) << "a killed write cannot clear up after itself";

  HostSession s(dir);
  s.SaveAs("song.hsc");
  s.keys().Type("Y ");
  s.Run();
  EXPECT_NE(dir.Read("song.hsc"), kOldSong) << "saved";
  EXPECT_FALSE(dir.Has(killed_scratch)) << "the killed save's leftover is gone";
  EXPECT_TRUE(dir.Has(running_scratch)) << "a save still under way keeps its file";
  EXPECT_TRUE(dir.Has(other_scratch)) << "another target's leftover waits for its own save";
  EXPECT_EQ(dir.Read("other.hsc"), kOldSong);
}

TEST(KilledSave, ARealFullDiskRemovesTheScratchFileAtOnce) {
  TempDir dir;
  dir.Write("song.hsc", kOldSong);
  Child child([&](int ready) {
    // Files of this process may grow to 1000 bytes: the disk is full for it.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    HostSession s(dir);
    s.SaveAs("song.hsc");
    s.keys().Type("Y");
    s.keys().Then([&] {
      if (s.host.RowText(24).find("Error writing. Disk full!?") == std::string::npos) _exit(3);
      Signal(ready);  // the message is on the screen, the save is over
    });
    s.keys().Wait(1e9);
    s.Run();
  });
  ASSERT_TRUE(child.ready()) << "the full disk was not reported";
  EXPECT_EQ(ScratchFiles(dir), std::vector<std::string>{});
  EXPECT_EQ(dir.Read("song.hsc"), kOldSong);
}

}  // namespace
}  // namespace wavelorn::testing
