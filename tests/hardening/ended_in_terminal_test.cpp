// The real program in a real pseudo-terminal, ended from outside with a song nobody
// saved: the terminal comes back, it says where the song went, and the song is there,
// whatever the terminal's description.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

TEST(EndedInTerminal, TheUnsavedSongIsWrittenAndTheRestoredTerminalSaysWhere) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  struct Case {
    const char* term;
    const char* signal;
  };
  for (const Case& c :
       {Case{"xterm-256color", "TERM"}, Case{"screen-256color", "TERM"}, Case{"xterm", "HUP"}}) {
    TmuxSession tmux;
    const std::string dir = tmux.directory();
    const std::string state = dir + "/state";
    // The shell's number is the program's: it runs in the shell's place.
    const std::string command = "cd " + dir + " && sh -c 'echo $$ > pid; exec env TERM=" + c.term +
                                " XDG_STATE_HOME=" + state + " SDL_AUDIODRIVER=dummy " +
                                WAVELORN_PROGRAM + " --tui'; exec sleep 600";
    ASSERT_TRUE(tmux.start(command, 80, 50)) << c.term;
    ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << c.term << tmux.capture();
    tmux.send_keys({"F2"});
    ASSERT_TRUE(tmux.wait_for_text("Octave")) << c.term << tmux.capture();
    tmux.send_keys({"q"});
    ASSERT_TRUE(tmux.wait_for_text("C-3")) << c.term << tmux.capture();
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << c.term << tmux.capture();

    std::string pid;
    std::ifstream(dir + "/pid") >> pid;
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(std::system(("kill -" + std::string(c.signal) + " " + pid).c_str()), 0);
    ASSERT_TRUE(tmux.wait_for_text("they were written to")) << c.term << tmux.capture();
    EXPECT_EQ(tmux.query("#{alternate_on}"), "0") << c.term << ": the terminal is back";

    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(state + "/wavelorn"))
      copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 1u) << c.term;
    EXPECT_TRUE(copies[0].ends_with("-ended.hsc")) << copies[0];
    std::string screen = tmux.capture();
    screen.erase(std::remove(screen.begin(), screen.end(), '\n'), screen.end());
    EXPECT_NE(screen.find(copies[0]), std::string::npos)
        << c.term << ": the message names the file\n"
        << tmux.capture();
    EXPECT_EQ(std::filesystem::file_size(copies[0]), 1587 + 1152u);
  }
}

// With neither HOME nor XDG_STATE_HOME the song goes to the private folder in the
// temporary directory, and the restored terminal says so and where.
TEST(EndedInTerminal, WithNoStateFolderTheSongGoesToTheTemporaryDirectoryAndTheTerminalSays) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  const std::string dir = tmux.directory();
  const std::string command = "cd " + dir +
                              " && sh -c 'echo $$ > pid; exec env -u HOME -u XDG_STATE_HOME "
                              "TMPDIR=" + dir + "/tmp SDL_AUDIODRIVER=dummy " + WAVELORN_PROGRAM +
                              " --tui'; exec sleep 600";
  ASSERT_TRUE(tmux.start(command, 80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  tmux.send_keys({"F2"});
  ASSERT_TRUE(tmux.wait_for_text("Octave")) << tmux.capture();
  tmux.send_keys({"q"});
  ASSERT_TRUE(tmux.wait_for_text("C-3")) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  std::string pid;
  std::ifstream(dir + "/pid") >> pid;
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  ASSERT_TRUE(tmux.wait_for_text("they were written to")) << tmux.capture();

  const std::string fallback = dir + "/tmp/wavelorn-" + std::to_string(geteuid());
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(fallback))
    copies.push_back(entry.path().string());
  ASSERT_EQ(copies.size(), 1u);
  // The pane wraps the line wherever it falls, and a blank at a row's end is dropped:
  // compared without blanks and line breaks.
  const auto squeezed = [](std::string text) {
    std::erase_if(text, [](char ch) { return ch == '\n' || ch == ' '; });
    return text;
  };
  EXPECT_NE(squeezed(tmux.capture())
                .find(squeezed("neither XDG_STATE_HOME nor HOME names a state folder, so they "
                               "were written to " + copies[0])),
            std::string::npos)
      << tmux.capture();
  EXPECT_EQ(std::filesystem::file_size(copies[0]), 1587 + 1152u);
}

}  // namespace
}  // namespace wavelorn::testing
