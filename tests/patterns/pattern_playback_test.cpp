// A song playing while the pattern editor redraws and edits: the rows keep coming, as
// the recorded chip writes show.

#include <gtest/gtest.h>

#include <array>

#include "tests/patterns/editor_script.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

constexpr std::array<int, 12> kFNumbers = {363, 385, 408, 432, 458, 485,
                                           514, 544, 577, 611, 647, 686};

// F-number low bytes written to register 0xA0 + channel from write `from` on.
std::vector<int> FNumberWrites(Session& s, int channel, size_t from) {
  std::vector<int> values;
  for (size_t i = from; i < s.writes().size(); ++i)
    if (s.writes()[i].reg == 0xA0 + channel) values.push_back(s.writes()[i].value);
  return values;
}

void SetNote(Session& s, int row, int channel, int note) {
  SetCell(s.tracker.song, 0, row, channel, note);
}

TEST(PatternPlayback, RowsPlayWhileTheEditorRedrawsTheScreen) {
  Session s;
  // Pattern 0, which the sequence plays, climbs through the scale in channel 0.
  s.keys().Then([&] {
    for (int row = 0; row < 64; ++row) SetNote(s, row, 0, 25 + row % 12);
  });
  Press(s, kF2);
  Press(s, kF5);  // the next pass plays row 0 at once
  size_t writes_before = 0;
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.CurrentRow, 1);
    writes_before = s.writes().size();
  });
  s.keys().Key("+");  // show pattern 1: a full redraw
  // Drawing each cell takes a twentieth of a second, and the key typed meanwhile is
  // dropped by the cell that finds it.
  for (int cell = 0; cell < 288; ++cell) {
    if (cell == 16 * 9) {
      s.keys().Then([&] {
        EXPECT_EQ(s.tracker.playback.CurrentRow, 17) << "one row per redrawn line";
        EXPECT_EQ(s.host.TextAt(50, 35, 4), " 16 ") << "the status line follows";
        EXPECT_EQ(s.host.TextAt(8 + 15, 9, 3), "\xFA\xFA\xFA") << "line 15 shows pattern 1";
        EXPECT_EQ(s.host.TextAt(8 + 16, 9, 3), "E-3") << "line 16 still shows pattern 0";
      });
    }
    s.keys().Then([&] { s.host.clock.Advance(0.05); });
    s.keys().Key("x");
  }
  s.keys().Then([&] {
    // Rows 1-31 played inside the redraw, row 32 on the pass after it.
    EXPECT_EQ(s.tracker.playback.CurrentRow, 33);
    std::vector<int> expected;
    for (int row = 1; row <= 32; ++row) expected.push_back(kFNumbers[row % 12] & 0xFF);
    EXPECT_EQ(FNumberWrites(s, 0, writes_before), expected);
    EXPECT_EQ(s.host.TextAt(3, 2, 13), "Pattern #1   ");
    EXPECT_EQ(s.host.TextAt(8 + 16, 9, 3), "\xFA\xFA\xFA");
    EXPECT_EQ(s.tracker.keys.LastKey, "X");
  });
  s.keys().Wait(0);
  s.Run();
  EXPECT_TRUE(s.keys().script_empty());
}

TEST(PatternPlayback, InsertingInAllChannelsPollsAfterEachChannel) {
  Session s;
  s.keys().Then([&] {
    for (int channel = 0; channel < 9; ++channel) {
      SetNote(s, 0, channel, 25);  // C-3
      SetNote(s, 1, channel, 30);  // F-3
    }
  });
  Press(s, kF2);
  Press(s, kF5);  // row 0 plays; the cursor stands on row 0
  size_t writes_before = 0;
  s.keys().Then([&] {
    s.host.clock.Advance(1.0);  // row 1 is due when the insert starts
    writes_before = s.writes().size();
  });
  Press(s, kIns, platform::kShiftRight);
  s.Run();
  // Row 1 played right after channel 0 had moved down, before the others did.
  EXPECT_EQ(FNumberWrites(s, 0, writes_before), std::vector<int>{kFNumbers[0] & 0xFF});
  for (int channel = 1; channel < 9; ++channel)
    EXPECT_EQ(FNumberWrites(s, channel, writes_before), std::vector<int>{kFNumbers[5] & 0xFF})
        << channel;
  EXPECT_EQ(s.tracker.playback.CurrentRow, 2);
}

}  // namespace
}  // namespace wavelorn::testing
