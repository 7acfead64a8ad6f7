// The real program in a real pseudo-terminal: what a user sees when they start it,
// move the highlight and quit, and what a terminal too small for it shows.

#include <gtest/gtest.h>

#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

// No sound card on a test machine: the dummy driver keeps the run quiet and quick.
const std::string kProgram =
    std::string("env SDL_AUDIODRIVER=dummy ") + WAVELORN_PROGRAM + " --tui";

TEST(TrackerInTerminal, StartsMovesTheHighlightAndQuits) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(kProgram + "; exec sleep 600", 80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Wavelorn v2.0  (HSC/DFM)"), std::string::npos);
  EXPECT_EQ(tmux.cell(15, 25).text, "┌");
  EXPECT_EQ(tmux.cell(16, 27).text, "T");
  const std::string highlighted = tmux.cell(16, 27).background;
  const std::string plain = tmux.cell(17, 27).background;
  EXPECT_NE(highlighted, plain);

  tmux.send_keys({"Down"});
  for (int tries = 0; tries < 100 && tmux.cell(17, 27).background != highlighted; ++tries) {
    tmux.wait_for_text("QUIT", 0.05);
  }
  EXPECT_EQ(tmux.cell(17, 27).background, highlighted);
  EXPECT_EQ(tmux.cell(16, 27).background, plain);

  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn 2.0 ?")) << tmux.capture();
  tmux.send_keys({"n"});
  for (int tries = 0; tries < 100 && tmux.capture().find("Quit Wavelorn") != std::string::npos;
       ++tries)
    tmux.wait_for_text("never", 0.05);
  EXPECT_EQ(tmux.capture().find("Quit Wavelorn"), std::string::npos) << "the screen is restored";

  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn 2.0 ?"));
  tmux.send_keys({"y"});
  ASSERT_TRUE(tmux.wait_for_text("Thank you for using Wavelorn version 2.0")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("If you wish to contact me, here are my email adresses:"),
            std::string::npos);
  EXPECT_EQ(tmux.query("#{alternate_on}"), "0") << "the terminal is back to normal";
}

TEST(TrackerInTerminal, TooSmallATerminalIsRefusedWithTheSize) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start(kProgram + "; exec sleep 600", 80, 30));
  ASSERT_TRUE(tmux.wait_for_text("this program uses 80x50 mode.")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text("at least 80x50; this one is 80x30.")) << tmux.capture();
}

}  // namespace
}  // namespace wavelorn::testing
