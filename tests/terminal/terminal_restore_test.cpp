/*
 * Checks two helpers on plain strings: one strips terminfo delay marks from reset bytes, the other
 * words a note on tmux's escape-time.
 */
#include "platform/terminal/terminal_restore.h"

#include "platform/terminal/tmux_escape_time.h"

#include <gtest/gtest.h>

namespace wavelorn::platform {
namespace {

TEST(TerminalRestore, PaddingDelaysAreLeftOutOfTheResetBytes) {
  EXPECT_EQ(WithoutPadding("\x1b[?1049l"), "\x1b[?1049l");
  // Both forms go, the plain $<2> and $<10/> with its slash; a $ without < after it is text.
  EXPECT_EQ(WithoutPadding("\x1b[m$<2>\x1b[?25h$<10/>"), "\x1b[m\x1b[?25h");
  EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
}

TEST(TmuxEscapeTime, OnlyAnEscapeTimeLongEnoughToTypeAKeyInGetsANote) {
  EXPECT_EQ(EscapeTimeNote(std::nullopt), "");  // not in tmux, or tmux did not say
  EXPECT_EQ(EscapeTimeNote(0), "");
  EXPECT_EQ(EscapeTimeNote(100), "");
  EXPECT_NE(EscapeTimeNote(101).find("within 101 ms"), std::string::npos);
  EXPECT_NE(EscapeTimeNote(500).find("tmux set -sg escape-time 10"), std::string::npos);
}

}  // namespace
}  // namespace wavelorn::platform
