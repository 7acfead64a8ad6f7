// Every reader of a named file takes plain files only: a named pipe (which would hang a
// reader until someone writes to it), a device (endless bytes) or a directory is
// refused before a byte is read, and the message says what it is. Also what a file too
// large for what it claims to be is told.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "song/bank.h"
#include "song/commands/load_command.h"
#include "tests/files/file_fixtures.h"
#include "tests/hardening/program_run.h"
#include "tracker/screen/screen.h"

namespace wavelorn::testing {
namespace {

namespace fs = std::filesystem;

// Makes `name` in `dir` into what the case asks for.
enum class Kind { kPipe, kDevice, kDirectory };
const char* KindWords(Kind kind) {
  switch (kind) {
    case Kind::kPipe:
      return "a named pipe";
    case Kind::kDevice:
      return "a device";
    case Kind::kDirectory:
      return "a directory";
  }
  return "";
}
void Make(const TempDir& dir, const std::string& name, Kind kind) {
  switch (kind) {
    case Kind::kPipe:
      ASSERT_EQ(mkfifo(dir.File(name).c_str(), 0644), 0);
      break;
    case Kind::kDevice:
      fs::create_symlink("/dev/zero", dir.File(name));  // what a user names, followed
      break;
    case Kind::kDirectory:
      fs::create_directory(dir.File(name));
      break;
  }
}

TEST(NotPlainFiles, EveryReaderRefusesAPipeADeviceOrADirectoryAndSaysWhich) {
  struct Reader {
    const char* what;
    const char* program;
    std::vector<std::string> args;
    const char* name;  // the file made a pipe, a device or a directory
    int exit_code;
    const char* says;  // before the kind
  };
  const Reader readers[] = {
      {"bank import", WAVELORN_PROGRAM, {"bank", "import", "x.sbi"}, "x.sbi", 1,
       "wavelorn bank import: cannot read x.sbi: not a plain file but "},
      {"bank list", WAVELORN_PROGRAM, {"bank", "list"}, "WAVELORN.BNK", 1,
       "wavelorn bank: cannot read WAVELORN.BNK: not a plain file but "},
      {"render", WAVELORN_PROGRAM, {"render", "x.hsc", "-o", "out.wav"}, "x.hsc", 1,
       "wavelorn render: cannot read x.hsc: not a plain file but "},
      {"the converter", WAVELORN_CONVERTER, {"#x.dfm"}, "x.dfm", 2,
       "dfmconv: cannot read x.dfm: not a plain file but "},
  };
  for (const Reader& reader : readers) {
    for (const Kind kind : {Kind::kPipe, Kind::kDevice, Kind::kDirectory}) {
      TempDir dir;
      Make(dir, reader.name, kind);
      const ProgramResult run = RunProgram(reader.program, reader.args,
                                           EnterDirectory(dir.path()), EnvironmentIn(dir.path()));
      const std::string what = std::string(reader.what) + " of " + KindWords(kind);
      EXPECT_FALSE(run.timed_out) << what;
      EXPECT_EQ(run.exit_code, reader.exit_code) << what << "\n" << run.output;
      EXPECT_NE(run.output.find(std::string(reader.says) + KindWords(kind)), std::string::npos)
          << what << "\n" << run.output;
      EXPECT_FALSE(dir.Has("out.wav")) << what;
    }
  }
}

TEST(NotPlainFiles, TheTrackersLoadSaysWhatTheChosenNameIs) {
  for (const Kind kind : {Kind::kPipe, Kind::kDevice, Kind::kDirectory}) {
    FileSession s;
    Make(s.dir, "x.hsc", kind);
    s.StartUp();
    s.tracker.song.SongTitle = "KEEP ME";
    std::string shown;
    s.keys().Then([&] { shown = s.host.RowText(24).substr(20, 38); });
    s.keys().Type(" ");
    s.RunProcedure([&] {
      screen::CopyPage(s.tracker, 0, screen::kFullScreenSavePage);
      song::commands::LoadChosenFile(s.tracker, s.dir.Dos("x.hsc"));
    });
    const std::string message = std::string("Error loading. It is ") + KindWords(kind) + "!?";
    EXPECT_NE(shown.find(message), std::string::npos) << "[" << shown << "]";
    EXPECT_EQ(s.tracker.song.SongTitle, "KEEP ME");
  }
}

// What a file far larger than any it could be is told in words, not by the bytes read.
TEST(NotPlainFiles, AFileLargerThanAnyItCouldBeIsToldBySize) {
  TempDir dir;
  for (const char* name : {"huge.hsc", "huge.sbi"}) {
    const int fd = open(dir.File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 2ll << 30), 0);  // sparse: 2 GB that cost nothing
    close(fd);
  }
  const ProgramResult render = RunProgram(WAVELORN_PROGRAM, {"render", "huge.hsc", "-o", "o.wav"},
                                          EnterDirectory(dir.path()), EnvironmentIn(dir.path()));
  EXPECT_EQ(render.exit_code, 1);
  EXPECT_NE(render.output.find("cannot read huge.hsc: not a song: 2 GB is larger than any HSC "
                               "or DFM file"),
            std::string::npos)
      << render.output;
  EXPECT_FALSE(dir.Has("o.wav"));
  const ProgramResult import = RunProgram(WAVELORN_PROGRAM, {"bank", "import", "huge.sbi"},
                                          EnterDirectory(dir.path()), EnvironmentIn(dir.path()));
  EXPECT_EQ(import.exit_code, 1);
  EXPECT_NE(import.output.find("huge.sbi: not an instrument file: 2 GB is larger than any SBI, "
                               "IBK, OP2, OPLI or WOPL file"),
            std::string::npos)
      << import.output;
  EXPECT_FALSE(dir.Has(std::string(song::kBankFileName)));
}

}  // namespace
}  // namespace wavelorn::testing
