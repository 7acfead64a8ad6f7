// The program with a board: the tracker in a real terminal playing on a twin, ended by
// SIGTERM; opl-test; and devices refused before the screen opens.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/board/board_encoding.h"
#include "tests/board/serial_twin.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::board;

struct Ran {
  // Stays -1 when the folder or the pipe could not be made, and is -1 again when a signal ended
  // the shell, so it never equals an exit status a test expects.
  int exit_code = -1;
  std::string output;  // standard output and error together
};

// The program run in a folder of its own, which is also its home, removed afterwards.
Ran RunProgram(const std::string& arguments, const std::string& environment = "") {
  std::string dir = ::testing::TempDir() + "wavelorn-board-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return {};
  // The arguments go to the shell unquoted, so spaces split them into words and neither they nor
  // the paths may hold characters the shell would act on. The caller's environment comes after the
  // fixed assignments, so it can override one of them. With input from /dev/null the program
  // cannot wait for a key.
  const std::string command = "cd " + dir + " && HOME=" + dir + " XDG_STATE_HOME=" + dir +
                              " SDL_AUDIODRIVER=dummy " + environment + " " + WAVELORN_PROGRAM +
                              " " + arguments +
                              " 2>&1 </dev/null";
  Ran ran;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  // A line of more than 4095 bytes arrives in several pieces, which the appends join again.
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) ran.output += buffer.data();
  // pclose waits for the shell and returns a wait status, not an exit code, so it has to be
  // unpacked before it is compared.
  const int status = pclose(pipe);
  ran.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(dir);
  return ran;
}

TEST(BoardProgram, ADeviceThatCannotBeTheBoardEndsTheStartBeforeTheScreen) {
  struct Case {
    std::string arguments;
    int exit_code;
    std::string output;
  };
  // Exit code 2 goes with a device the command cannot take as named, 1 with a well-formed name
  // whose path turns out not to be usable. The output is compared whole, so a single escape
  // sequence from an opened screen would fail the case.
  const Case cases[] = {
      {"--tui --opl lpt:/dev/null", 1,
       "wavelorn: /dev/null is not a parallel port (ppdev does not know it)\n"},
      {"--tui --opl serial:/dev/ttyACM97", 1,
       "wavelorn: /dev/ttyACM97 does not exist (is the board plugged in?)\n"},
      {"--tui --opl usb:/dev/ttyACM0", 2,
       "wavelorn: --opl: there is no OPL device \"usb:/dev/ttyACM0\"; the devices are emulator, "
       "serial:PATH, serial-3byte:PATH, lpt:PATH or retrowave:PATH\n"},
      {"opl-test emulator", 2,
       "wavelorn: opl-test plays on a board; name one, as in serial:/dev/ttyACM0\n"},
  };
  for (const Case& c : cases) {
    const Ran ran = RunProgram(c.arguments);
    EXPECT_EQ(ran.exit_code, c.exit_code) << c.arguments;
    EXPECT_EQ(ran.output, c.output) << c.arguments;
  }
  // The same refusal must come when the device is named by the variable, and the message must then
  // name the variable instead of the option.
  const Ran from_environment = RunProgram("--tui", "WAVELORN_OPL=lpt");
  EXPECT_EQ(from_environment.exit_code, 2);
  EXPECT_EQ(from_environment.output,
            "wavelorn: WAVELORN_OPL: lpt needs the path of its device, as in lpt:/dev/parport0\n");
}

TEST(BoardProgram, OplTestPlaysAScaleAndPrintsWhatItSent) {
  SerialTwin twin(BoardProtocol::kSerialThreeByte);
  const Ran ran = RunProgram("opl-test " + twin.device());
  EXPECT_EQ(ran.exit_code, 0) << ran.output;
  EXPECT_NE(ran.output.find("Opened " + twin.device() + ".\n"), std::string::npos) << ran.output;
  // In the three-byte form register 0xB0 with value 0x31 becomes 0x80 + (0xB0 >> 6) = 82, then
  // (0x30 << 1) plus the value's top bit = 60, then the low seven bits = 31.
  EXPECT_NE(ran.output.find("  reg 0B0 = 31   sent 82 60 31\n"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("Eight rising notes"), std::string::npos) << ran.output;
  // The start image, the tone's 12 writes, 3 a note, and the silence.
  const std::vector<BoardWrite> silence = SilenceWrites();
  ASSERT_TRUE(twin.WaitForWrites(StartImage(true).size() + 12 + 3 * 8 + silence.size()));
  const std::vector<TwinWrite> writes = twin.writes();
  std::vector<BoardWrite> last;
  // The wait above must have succeeded before this runs: the subtraction is unsigned and would
  // wrap round with fewer writes than the silence holds.
  for (size_t i = writes.size() - silence.size(); i < writes.size(); ++i)
    last.push_back(writes[i].write);
  EXPECT_EQ(last, silence);
  // Bit 0x20 is the key-on bit: 0x31 has it, 0x11 does not. The start image and the silence write
  // only zeros to this register, so they add nothing to the count of notes.
  size_t key_ons = 0;
  for (const TwinWrite& write : writes)
    if (write.write.address == 0xB0 && (write.write.value & 0x20)) ++key_ons;
  EXPECT_EQ(key_ons, 8u);
}

TEST(BoardProgram, TheTrackerPlaysOnTheBoardAndATermSignalLeavesItSilent) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  SerialTwin twin(BoardProtocol::kSerialPairs);
  TmuxSession tmux;
  const std::string dir = tmux.directory();
  // The single quotes leave $$ to the inner shell, and exec keeps its process id through env to
  // the program, so the pid file names the program itself and not a shell around it. The sleep
  // keeps the pane alive after the program ends, so that tmux can still be asked about it.
  const std::string command = "cd " + dir + " && sh -c 'echo $$ > pid; exec env SDL_AUDIODRIVER=dummy WAVELORN_OPL=" +
                              twin.device() + " " + WAVELORN_PROGRAM +
                              " --tui'; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, 80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  // The board's start, then the tracker's own chip reset.
  ASSERT_TRUE(twin.WaitForWrites(StartImage(false).size() + 569)) << twin.writes().size();
  EXPECT_EQ(tmux.capture().find("No sound device"), std::string::npos)
      << "a board is the sound: " << tmux.capture();
  // Taken only after the wait for the start, so that those writes are not counted as the song's.
  const size_t before_play = twin.writes().size();
  tmux.send_keys({"F5"});
  ASSERT_TRUE(twin.WaitForWrites(before_play + 9 * 11)) << "the song's start reached the board";

  std::string pid;
  // The shell wrote the file before it became the program, so it is complete once the screen has
  // been seen. Reading with >> drops the newline.
  std::ifstream(dir + "/pid") >> pid;
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  // tmux reports 1 here while the pane shows the alternate screen, so 0 means the full-screen
  // program has left it.
  ASSERT_TRUE(Eventually([&] { return tmux.query("#{alternate_on}") == "0"; }))
      << "the program ended";
  const std::vector<BoardWrite> silence = SilenceWrites();
  // Each call takes a fresh copy of the writes. With 5 writes and a longer silence, std::min makes
  // the loop start at 0 instead of wrapping, and the short list simply differs, so the polling
  // goes on.
  auto last_writes = [&] {
    const std::vector<TwinWrite> writes = twin.writes();
    std::vector<BoardWrite> last;
    for (size_t i = writes.size() - std::min(writes.size(), silence.size()); i < writes.size(); ++i)
      last.push_back(writes[i].write);
    return last;
  };
  EXPECT_TRUE(Eventually([&] { return last_writes() == silence; }, 3));
  // Compared once more so that a failure prints both lists, which the polled condition cannot do.
  EXPECT_EQ(last_writes(), silence);
}

// With no sound device the board is still the sound: neither the status line nor the
// lines after a quit say the tracker ran silently.
TEST(BoardProgram, ABoardIsTheSoundWhenThereIsNoSoundDevice) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  SerialTwin twin(BoardProtocol::kSerialPairs);
  TmuxSession tmux;
  const std::string dir = tmux.directory();
  const std::string command = "cd " + dir + " && env HOME=" + dir + " XDG_STATE_HOME=" + dir +
                              " SDL_AUDIODRIVER=none-such WAVELORN_OPL=" + twin.device() + " " +
                              WAVELORN_PROGRAM + " --tui; echo ended; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, 80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  ASSERT_TRUE(twin.WaitForWrites(StartImage(false).size() + 569)) << twin.writes().size();
  // The absence means something only because the wait above has shown that the screen is drawn.
  EXPECT_EQ(tmux.capture().find("No sound device"), std::string::npos) << tmux.capture();
  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn")) << tmux.capture();
  tmux.send_keys({"y"});
  // The shell prints this after the program has returned, so whatever the program says on leaving
  // is already on the pane when the next line looks for it.
  ASSERT_TRUE(tmux.wait_for_text("ended")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("ran silently"), std::string::npos) << tmux.capture();
}

}  // namespace
}  // namespace wavelorn::testing
