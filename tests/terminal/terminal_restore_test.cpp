/*
 * Checks that WithoutPadding removes terminfo delays such as $<2> from escape sequences but keeps
 * a dollar sign in ordinary text.
 */
#include "platform/terminal/terminal_restore.h"

#include <gtest/gtest.h>

namespace wavelorn::platform {
namespace {

TEST(TerminalRestore, PaddingDelaysAreLeftOutOfTheResetBytes) {
  EXPECT_EQ(WithoutPadding("\x1b[?1049l"), "\x1b[?1049l");
  EXPECT_EQ(WithoutPadding("\x1b[m$<2>\x1b[?25h$<10/>"), "\x1b[m\x1b[?25h");
  EXPECT_EQ(WithoutPadding("cost $5"), "cost $5");
}

}  // namespace
}  // namespace wavelorn::platform
