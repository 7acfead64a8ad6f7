// Ctrl+Z and Ctrl+Y reach the tracker through a real terminal, under several terminal
// types: in raw mode they are the tracker's keys, never the shell's suspend.

#include <gtest/gtest.h>

#include "tests/files/file_fixtures.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

class UndoInTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(UndoInTerminal, TakesBackANoteAndPutsItBack) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TempDir dir;  // the tracker leaves its library file in the directory it starts in
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start("cd " + dir.path() + " && env TERM=" + GetParam() +
                             " SDL_AUDIODRIVER=dummy " + WAVELORN_PROGRAM + "; exec sleep 600",
                         80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  // The menu's second entry; function keys differ between the terminal types.
  tmux.send_keys({"Down"});
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Pattern #0")) << tmux.capture();
  const auto note_shown = [&](const std::string& text) {
    for (int tries = 0; tries < 200; ++tries) {
      if (tmux.cell(8, 9).text + tmux.cell(8, 10).text + tmux.cell(8, 11).text == text) return true;
      tmux.wait_for_text("never", 0.05);
    }
    return false;
  };
  tmux.send_keys({"q"});
  EXPECT_TRUE(note_shown("C-3")) << tmux.capture();
  tmux.send_keys({"C-z"});
  EXPECT_TRUE(note_shown("···")) << tmux.capture();
  tmux.send_keys({"C-y"});
  EXPECT_TRUE(note_shown("C-3")) << tmux.capture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, UndoInTerminal,
                         ::testing::Values("xterm-256color", "screen", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace wavelorn::testing
