// Links planted where the program writes names of its own (export files, stems, the
// converter's scratch song): each is refused with a message naming it, the file it
// points to stays byte for byte as it was, and nothing else lands in the folder. A
// link the user names is still written through, except where the kernel would not
// follow it either: in a shared sticky folder, planted by another user.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace fs = std::filesystem;

const Bytes kVictim = {'r', 'o', 'o', 't', '\'', 's', '\n'};

Bytes TwoInstrumentLibrary() {
  auto bank = std::make_unique<song::InstrumentBank>();
  bank->BankCount = 2;
  bank->BankNames[1] = "Good           ";
  bank->BankNames[2] = "Bass           ";
  bank->BankInstruments[2][0] = 0x21;
  return song::BankFileImage(*bank, {});
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct PlantedCase {
  const char* what;
  const char* program;  // WAVELORN_PROGRAM or WAVELORN_CONVERTER
  std::vector<std::string> args;
  const char* folder;  // where the program writes, inside the test's folder
  const char* planted;  // the name made a link there
  int exit_code;
  const char* message;  // "" for a program that reports to the tracker alone
};

TEST(PlantedLinks, ANameTheProgramMakesUpIsNeverWrittenThroughALink) {
  const PlantedCase cases[] = {
      {"bank export", WAVELORN_PROGRAM, {"bank", "export", "out"}, "out", "002-Bass.sbi", 1,
       "cannot write out/002-Bass.sbi: a symbolic link stands there"},
      {"a stem", WAVELORN_PROGRAM, {"render", "song.hsc", "--stems", "s", "--seconds", "1"}, "s",
       "channel-3.wav", 1, "cannot write s/channel-3.wav: a symbolic link stands there"},
      {"the mix of the stems", WAVELORN_PROGRAM,
       {"render", "song.hsc", "--stems", "s", "--seconds", "1"}, "s", "mix.wav", 1,
       "cannot write s/mix.wav: a symbolic link stands there"},
      {"the converter's scratch song", WAVELORN_CONVERTER, {"#tune.dfm"}, ".",
       "WAVELORN.HSC", 3, ""},
  };
  for (const PlantedCase& c : cases) {
    TempDir dir;
    dir.Write("song.hsc", TitledSongFile());
    dir.Write("tune.dfm", DfmBuilder().Build());
    dir.Write(std::string(song::kBankFileName), TwoInstrumentLibrary());
    dir.Write("victim", kVictim);
    fs::create_directories(dir.File(c.folder));
    fs::create_symlink(dir.File("victim"), dir.File(std::string(c.folder) + "/" + c.planted));
    const std::vector<std::string> before = NamesIn(dir.File(c.folder));
    const ProgramResult run =
        RunProgram(c.program, c.args, EnterDirectory(dir.path()), EnvironmentIn(dir.path()));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_EQ(dir.Read("victim"), kVictim) << c.what;
    EXPECT_TRUE(fs::is_symlink(dir.File(std::string(c.folder) + "/" + c.planted))) << c.what;
    EXPECT_EQ(NamesIn(dir.File(c.folder)), before) << c.what << ": nothing else written there";
  }
}

// The same names with no link are written, replacing plain files of theirs.
TEST(PlantedLinks, WithoutALinkTheSameNamesAreWrittenOverPlainFiles) {
  TempDir dir;
  dir.Write(std::string(song::kBankFileName), TwoInstrumentLibrary());
  fs::create_directory(dir.File("out"));
  dir.Write("out/002-Bass.sbi", kVictim);
  const ProgramResult run = RunProgram(WAVELORN_PROGRAM, {"bank", "export", "out"},
                                       EnterDirectory(dir.path()), EnvironmentIn(dir.path()));
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(NamesIn(dir.File("out")), (std::vector<std::string>{"001-Good.sbi", "002-Bass.sbi"}));
  EXPECT_EQ(dir.Read("out/002-Bass.sbi").size(), song::kSbiFileBytes);
}

// Root follows a link planted in a shared sticky folder by another user only where the
// kernel would (fs.protected_symlinks): never, unless root or the folder's owner made it.
TEST(PlantedLinks, AnotherUsersLinkInASharedStickyFolderIsNotFollowedEvenForANameTyped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to a second user";
  constexpr uid_t kOtherUser = 65534;
  TempDir dir;
  fs::create_directory(dir.File("shared"));
  chmod(dir.File("shared").c_str(), 01777);
  dir.Write("victim", kVictim);
  fs::create_symlink(dir.File("victim"), dir.File("shared/planted.hsc"));
  ASSERT_EQ(lchown(dir.File("shared/planted.hsc").c_str(), kOtherUser, kOtherUser), 0);
  fs::create_symlink(dir.File("victim"), dir.File("shared/mine.hsc"));

  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  std::unique_ptr<platform::FileWriter> writer;
  EXPECT_EQ(files.CreateWriter("shared/planted.hsc", writer), platform::kLinkRefused);
  EXPECT_EQ(dir.Read("victim"), kVictim);

  // A link of one's own there is written through as anywhere else.
  ASSERT_EQ(files.CreateWriter("shared/mine.hsc", writer), 0);
  ASSERT_EQ(writer->Write(reinterpret_cast<const uint8_t*>("new"), 3), 0);
  ASSERT_EQ(writer->Commit(), 0);
  EXPECT_EQ(dir.Read("victim"), (Bytes{'n', 'e', 'w'}));
}

// A link that appears between the preparing and the commit is refused all the same.
TEST(PlantedLinks, ALinkPlantedWhileTheFileIsWrittenIsRefusedAtTheCommit) {
  TempDir dir;
  dir.Write("victim", kVictim);
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), dir.path());
  std::unique_ptr<platform::FileWriter> writer;
  ASSERT_EQ(files.CreateWriterInFolder("", "mix.wav", writer), 0);
  ASSERT_EQ(writer->Write(reinterpret_cast<const uint8_t*>("new"), 3), 0);
  fs::create_symlink(dir.File("victim"), dir.File("mix.wav"));
  EXPECT_EQ(writer->Commit(), platform::kLinkRefused);
  writer.reset();
  EXPECT_EQ(dir.Read("victim"), kVictim);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"mix.wav", "victim"})) << "no scratch file left";
  EXPECT_EQ(files.CreateWriterInFolder("", "../victim", writer), platform::kBadFileName);
}

}  // namespace
}  // namespace wavelorn::testing
