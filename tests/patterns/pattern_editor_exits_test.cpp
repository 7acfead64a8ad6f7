// Leaving the pattern editor from either mode (the play and stop keys inside it are in
// tests/shell/play_keys_test.cpp).

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/screen_picture.h"
#include "tracker/patterns/pattern_editor.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

TEST(PatternEditorExits, FunctionKeysLeaveThroughPendingCommandFromBothModes) {
  for (const bool order_column : {false, true}) {
    for (const LeavingKey& c : KeysThatLeave()) {
      // Its own key does nothing here; Esc has a test of its own below.
      if (c.pending == kPatternEditorCommand || c.pending == 0) continue;
      Session s;
      s.StartUp();
      const ScreenShot menu_screen = TakeScreenShot(s.host);
      s.keys().Wait(0);
      if (order_column) {
        Press(s, kTab);
        PressEach(s, "77");  // left as the end marker on the way out
      }
      Press(s, c.key);
      bool returned = false;
      s.RunProcedure([&] {
        patterns::PatternEditor(s.tracker);
        returned = true;
      });
      ASSERT_TRUE(returned) << c.pending << (order_column ? " from the order column" : "");
      EXPECT_EQ(s.tracker.menu.PendingCommand, c.pending);
      EXPECT_TRUE(ScreenIsAsBefore(menu_screen, s.host)) << "the screen saved at entry is back";
      EXPECT_EQ(s.tracker.song.OrderList[0], order_column ? 255 : 0);
    }
  }
}

TEST(PatternEditorExits, EscReturnsWithPendingCommandUntouched) {
  Session s;
  s.StartUp();
  const ScreenShot menu_screen = TakeScreenShot(s.host);
  s.keys().Wait(0);
  Press(s, kF2);  // its own key does nothing here
  Press(s, kEsc);
  bool returned = false;
  s.RunProcedure([&] {
    patterns::PatternEditor(s.tracker);
    returned = true;
  });
  ASSERT_TRUE(returned);
  EXPECT_EQ(s.tracker.menu.PendingCommand, 0);
  EXPECT_TRUE(ScreenIsAsBefore(menu_screen, s.host));
}

// Continues where the first test stops: the menu takes up the pending command, opens the sequence
// editor and has reset PendingCommand to 0 by then.
TEST(PatternEditorExits, F1OpensTheSequenceEditorNextFromEitherMode) {
  for (const bool order_column : {false, true}) {
    Session s;
    Press(s, kF2);
    if (order_column) Press(s, kTab);
    Press(s, kF1);
    s.Run();
    EXPECT_EQ(s.host.TextAt(11, 26, 29), "S E Q U E N C E   E D I T O R") << order_column;
    EXPECT_EQ(s.tracker.menu.PendingCommand, 0);
  }
}

}  // namespace
}  // namespace wavelorn::testing
