// A musician's first minutes with the real program in a real pseudo-terminal, under the
// terminal descriptions most often met: a song named on the command line, the status
// line saying there is no sound device, the help pop-ups, F6 and F7, and follow.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "song/hsc_file.h"
#include "song/song.h"
#include "tests/support/song_file.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

// Two patterns of notes in channel 0, at tempo 0.
void WriteTune(const std::string& path) {
  auto song = std::make_unique<song::Song>();
  song->SongTitle = "Tmux Tune";
  song->InitialTempo = 0;
  song->OrderList.fill(255);
  song->OrderList[0] = 0;
  song->OrderList[1] = 1;
  song->InstrumentTable[0] = {0x21, 0x21, 0x10, 0x10, 0xF2, 0xF2, 0x44, 0x44, 0x01, 0, 0, 0};
  for (int pattern = 0; pattern < 2; ++pattern)
    for (int row = 0; row < 64; row += 2) song->Patterns[pattern][song::CellOffset(row, 0)] = 37;
  WriteSongAt(path, *song);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class MusicianTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  bool Keys(const std::vector<std::string>& keys, const std::string& text) {
    tmux_.send_keys(keys);
    return tmux_.wait_for_text(text);
  }
  bool Gone(const std::string& text) {
    return Eventually([&] { return tmux_.capture().find(text) == std::string::npos; });
  }
  std::string Row(int row) {
    std::stringstream lines(tmux_.capture());
    std::string line;
    for (int r = 1; r <= row && std::getline(lines, line); ++r) {
    }
    return line;
  }
  TmuxSession tmux_;
};

TEST_P(MusicianTerminal, ASongFromTheCommandLineHelpPlayingFromTheCursorAndFollow) {
  const std::string& dir = tmux_.directory();
  WriteTune(dir + "/tune.hsc");
  // No sound driver that opens: the tracker runs silently and says so.
  const std::string command =
      "cd " + Quoted(dir) + " && env -u COLORTERM -u WAVELORN_COLOURS " + "HOME=" + Quoted(dir) +
      " XDG_STATE_HOME=" + Quoted(dir) + " SDL_AUDIODRIVER=no-such-driver TERM=" + GetParam() +
      " " + Quoted(WAVELORN_PROGRAM) + " --tui tune.hsc; echo \"PROMPT $?\"; exec sleep 600";
  ASSERT_TRUE(tmux_.start(command, 80, 50));
  ASSERT_TRUE(tmux_.wait_for_text("Song title:Tmux Tune")) << tmux_.capture();
  EXPECT_TRUE(tmux_.wait_for_text("Current filename:tune.hsc"));
  EXPECT_TRUE(tmux_.wait_for_text(" No sound device: the tracker plays silently."))
      << tmux_.capture();

  // The menu's help, and the screen as it was after it.
  ASSERT_TRUE(Keys({"M-h"}, "Esc or Alt+H closes this help")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("fast-forward"), std::string::npos);
  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(Gone("closes this help")) << tmux_.capture();
  EXPECT_TRUE(tmux_.wait_for_text("QUIT (CTRL-Q)"));
  EXPECT_TRUE(Gone("No sound device")) << "the first key takes the note away";

  ASSERT_TRUE(Keys({"F2"}, "P A T T E R N   E D I T O R")) << tmux_.capture();
  ASSERT_TRUE(Keys({"M-h"}, "play this pattern from the cursor's row")) << tmux_.capture();
  tmux_.send_keys({"M-h"});
  ASSERT_TRUE(Gone("closes this help")) << tmux_.capture();

  // F6 plays pattern 0 over and over; F7 from the cursor's row, on into pattern 1.
  ASSERT_TRUE(Keys({"F6"}, "Sequence:")) << tmux_.capture();
  EXPECT_TRUE(Eventually([&] { return Row(50).find("Pattern: 0") != std::string::npos; }))
      << Row(50);
  tmux_.send_keys({"F8"});
  ASSERT_TRUE(Gone("Sequence:")) << tmux_.capture();
  ASSERT_TRUE(Keys({"F7"}, "Sequence:")) << tmux_.capture();
  EXPECT_TRUE(Eventually([&] { return Row(50).find("Pattern: 1") != std::string::npos; }))
      << Row(50);

  // Follow: the status line says so, and the editor shows the playing pattern.
  ASSERT_TRUE(Keys({"M-f"}, "FOLLOW")) << tmux_.capture();
  const auto shown_pattern = [&] {
    const std::string header = Row(3);
    const size_t at = header.find("Pattern #");
    return at == std::string::npos ? std::string() : header.substr(at + 9, 1);
  };
  const auto playing_pattern = [&] {
    const std::string status = Row(50);
    const size_t at = status.find("Pattern: ");
    return at == std::string::npos ? std::string("?") : status.substr(at + 9, 1);
  };
  EXPECT_TRUE(Eventually([&] { return shown_pattern() == playing_pattern(); })) << Row(3) << "\n"
                                                                                << Row(50);
  tmux_.send_keys({"M-f"});
  EXPECT_TRUE(Gone("FOLLOW")) << tmux_.capture();
  tmux_.send_keys({"F8"});
  ASSERT_TRUE(Gone("Sequence:")) << tmux_.capture();

  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(Gone("E D I T O R")) << tmux_.capture();
  ASSERT_TRUE(Keys({"C-q"}, "Quit Wavelorn 2.0 ?")) << tmux_.capture();
  ASSERT_TRUE(Keys({"y"}, "PROMPT 0")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("Thank you for using Wavelorn"), std::string::npos);
}

// The usage names the song to open; a second song is refused before anything starts.
TEST(ProgramUsage, NamesTheSongToOpenAndTakesOneAtATime) {
  TmuxSession scratch;  // only for its directory
  const auto run = [&](const std::string& arguments) {
    const std::string command = "cd " + Quoted(scratch.directory()) +
                                " && HOME=" + Quoted(scratch.directory()) +
                                " XDG_STATE_HOME=" + Quoted(scratch.directory()) + " " +
                                Quoted(WAVELORN_PROGRAM) + " " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::pair<int, std::string>{-1, ""};
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
    const int status = pclose(pipe);
    return std::pair<int, std::string>{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
  };
  const auto [help_status, help] = run("--help");
  EXPECT_EQ(help_status, 0);
  EXPECT_NE(help.find("usage: wavelorn [SONG]"), std::string::npos) << help;
  EXPECT_NE(help.find("an HSC or DFM song to open at start"), std::string::npos) << help;
  const auto [two_status, two] = run("a.hsc b.hsc");
  EXPECT_EQ(two_status, 2);
  EXPECT_NE(two.find("one song at a time"), std::string::npos) << two;
}

INSTANTIATE_TEST_SUITE_P(Terms, MusicianTerminal, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& test) {
                           std::string name = test.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace wavelorn::testing
