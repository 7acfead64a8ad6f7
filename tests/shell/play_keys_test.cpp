// The keys that start, stop and fast-forward the song where the musician works: each
// place keeps its own screen open while the song starts and stops under it.

#include <gtest/gtest.h>

#include "tests/patterns/editor_script.h"
#include "tests/support/case_names.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

struct Place {
  const char* what;
  std::vector<std::string> keys_to_open;  // from the main menu
  int title_row, title_column;
  std::string title;  // what shows the place is still open
  int cursor_column;  // where the cursor stays, 0 for a place without one
};

void PrintTo(const Place& place, std::ostream* os) { *os << place.what; }

void Open(Session& s, const Place& place) {
  for (const std::string& key : place.keys_to_open) Press(s, key);
}

void ExpectStillOpen(const Session& s, const Place& place) {
  EXPECT_EQ(
      s.host.TextAt(place.title_row, place.title_column, static_cast<int>(place.title.size())),
      place.title)
      << "still open";
  if (place.cursor_column != 0) {
    EXPECT_EQ(s.host.screen.cursor_column(), place.cursor_column);
  }
}

class PlayAndStop : public ::testing::TestWithParam<Place> {};

TEST_P(PlayAndStop, KeepThePlaceOpen) {
  const Place& place = GetParam();
  Session s;
  Open(s, place);
  size_t writes_at_play = 0;
  s.keys().Then([&] { writes_at_play = s.writes().size(); });
  Press(s, kF5);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    EXPECT_EQ(s.writes().size() - writes_at_play, kSongStartWrites) << "instruments 0-8 loaded";
    writes_at_play = s.writes().size();
  });
  Press(s, kF5);  // playing already: nothing
  s.keys().Then([&] { EXPECT_EQ(s.writes().size(), writes_at_play) << "no second start"; });
  Press(s, kF8);
  s.Run();
  EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
  ExpectStillOpen(s, place);
}

INSTANTIATE_TEST_SUITE_P(
    Editors, PlayAndStop,
    ::testing::Values(
        Place{"the pattern editor", {kF2}, 3, 26, "P A T T E R N   E D I T O R", 9},
        Place{"its order column", {kF2, kTab}, 3, 26, "P A T T E R N   E D I T O R", 79},
        Place{"the sequence editor", {kF1}, 11, 26, "S E Q U E N C E   E D I T O R", 0},
        Place{"the instruments editor", {kF3}, 11, 29, "**Instruments Editor**", 0}),
    CaseName());

class FastForward : public ::testing::TestWithParam<Place> {};

// Fast-forward keys off every channel at once, also when no song plays.
TEST_P(FastForward, KeysOffEveryChannelEvenWhenStopped) {
  const Place& place = GetParam();
  Session s;
  Open(s, place);
  size_t writes_before = 0;
  s.keys().Then([&] { writes_before = s.writes().size(); });
  s.keys().Type("+");
  s.Run();
  EXPECT_EQ(RegisterValues(s.writes(), writes_before),
            (std::vector<std::pair<int, int>>{{0xB0, 0},
                                              {0xB1, 0},
                                              {0xB2, 0},
                                              {0xB3, 0},
                                              {0xB4, 0},
                                              {0xB5, 0},
                                              {0xB6, 0},
                                              {0xB7, 0},
                                              {0xB8, 0}}));
  EXPECT_EQ(s.tracker.playback.FastForward, 1);
  EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
  ExpectStillOpen(s, place);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FastForward,
    ::testing::Values(
        Place{"the main menu", {}, 1, 2, "Wavelorn", 0},
        Place{"the sequence editor", {kF1}, 11, 26, "S E Q U E N C E   E D I T O R", 0}),
    CaseName());

}  // namespace
}  // namespace wavelorn::testing
