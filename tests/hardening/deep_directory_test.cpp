// A current directory deeper than the system's path limit has no name. The tracker and
// every command stop there with a message and exit status 1, and nothing is read or
// written anywhere else in its place (the root least of all).

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "song/bank.h"
#include "song/converter_link.h"
#include "song/sbi.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"
#include "tests/hardening/song_files.h"
#include "tests/hardening/program_run.h"

namespace wavelorn::testing {
namespace {

// A chain of directories inside `base` whose full path is longer than PATH_MAX, made
// and removed a step at a time through descriptors, since no path can reach its end.
class DeepChain {
 public:
  explicit DeepChain(const std::string& base) {
    int at = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string step(200, 'd');
    for (size_t depth = 0; at >= 0 && depth * (step.size() + 1) <= PATH_MAX + 400; ++depth) {
      folders_.push_back(at);
      if (mkdirat(at, step.c_str(), 0755) != 0) break;
      at = openat(at, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (at >= 0 && at != folders_.back()) folders_.push_back(at);
  }
  DeepChain(const DeepChain&) = delete;
  DeepChain& operator=(const DeepChain&) = delete;
  ~DeepChain() {
    for (const std::string& name : Names()) unlinkat(deepest(), name.c_str(), 0);
    for (size_t i = folders_.size() - 1; i > 0; --i) {
      close(folders_[i]);
      unlinkat(folders_[i - 1], std::string(200, 'd').c_str(), AT_REMOVEDIR);
    }
    close(folders_[0]);
  }
  bool deep_enough() const { return folders_.size() * 201 > PATH_MAX; }
  int deepest() const { return folders_.back(); }
  void Write(const std::string& name, const Bytes& bytes) const {
    const int fd = openat(deepest(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "cannot write " << name;
    if (fd >= 0) close(fd);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = fdopendir(openat(deepest(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
        names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::vector<int> folders_;
};

TEST(DeepDirectory, EveryCommandStopsWithAMessageAndWritesNothing) {
  TempDir home;
  DeepChain chain(home.path());
  ASSERT_TRUE(chain.deep_enough());
  chain.Write("song.hsc", TitledSongFile());
  chain.Write("tune.dfm", DfmBuilder().Build());
  chain.Write("piano.sbi", song::SbiFileImage({}, "Piano"));
  const std::vector<std::string> before = chain.Names();
  // What the program would have made had it taken the root for its directory.
  const char* at_root[] = {"/WAVELORN.BNK", "/WAVELORN.HSC", "/out.wav", "/out"};
  std::vector<bool> there_before;
  for (const char* name : at_root) there_before.push_back(std::filesystem::exists(name));

  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {WAVELORN_PROGRAM, {"--tui"}, "wavelorn: the current directory cannot be named"},
      {WAVELORN_PROGRAM, {"bank", "import", "piano.sbi"}, "wavelorn: the current directory"},
      {WAVELORN_PROGRAM, {"bank", "export", "out"}, "wavelorn: the current directory"},
      {WAVELORN_PROGRAM, {"bank", "list"}, "wavelorn: the current directory"},
      {WAVELORN_PROGRAM, {"render", "song.hsc", "-o", "out.wav"}, "wavelorn: the current"},
      {WAVELORN_CONVERTER, {"#tune.dfm"}, "dfmconv: the current directory cannot be named"},
  };
  for (const Case& c : cases) {
    const int deepest = chain.deepest();
    const ProgramResult run = RunProgram(
        c.program, c.args, [deepest] { return fchdir(deepest) == 0; },
        EnvironmentIn(home.path()));
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(run.exit_code, 1) << what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << what << "\n" << run.output;
    EXPECT_NE(run.output.find("path is longer than"), std::string::npos) << run.output;
    EXPECT_EQ(chain.Names(), before) << what;
    for (size_t i = 0; i < std::size(at_root); ++i)
      EXPECT_EQ(std::filesystem::exists(at_root[i]), there_before[i]) << what << ": " << at_root[i];
  }
}

// Within the program, a file system with no nameable directory finds nothing without a
// drive letter, rather than taking the root.
TEST(DeepDirectory, NamesWithoutADriveStandForNothingWithoutACurrentDirectory) {
  platform::PathContext context;
  context.drives = platform::HostFileSystem::DefaultDrives();
  std::string host_path;
  EXPECT_EQ(platform::HostPathOf(context, "WAVELORN.BNK", host_path), platform::kPathNotFound);
  EXPECT_EQ(platform::HostPathOf(context, "\\MUSIC\\A.HSC", host_path), platform::kPathNotFound);
  ASSERT_EQ(platform::HostPathOf(context, "C:\\MUSIC\\A.HSC", host_path), platform::kNoError);
  EXPECT_EQ(host_path, "/MUSIC/A.HSC");
}

}  // namespace
}  // namespace wavelorn::testing
