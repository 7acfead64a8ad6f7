// The main menu driven by keys: highlight, dispatch, pending commands, play and stop,
// and quitting (fast-forward is in play_keys_test.cpp).

#include <gtest/gtest.h>

#include "tests/support/session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Entry 1 is on row 16 and entry 11 on row 26, hence entry + 15; column 26 is the first cell
// inside the menu's frame. That one cell, 14 on 1 when highlighted, stands for the whole line.
bool Highlighted(Session& s, int entry) {
  return s.host.ForegroundAt(entry + 15, 26) == 14 && s.host.BackgroundAt(entry + 15, 26) == 1;
}

// Looks at all eleven entries instead of stopping at the first hit, so a highlight left behind by
// a move fails the test. Returns 0 when no entry is highlighted.
int HighlightedEntry(Session& s) {
  int found = 0;
  for (int entry = 1; entry <= 11; ++entry) {
    if (Highlighted(s, entry)) {
      EXPECT_EQ(found, 0) << "two entries highlighted";
      found = entry;
    }
  }
  return found;
}

TEST(MainMenu, HighlightMovesAndStopsAtTheEnds) {
  struct Case {
    std::vector<std::string> keys;
    int entry;
  };
  // Each case starts on entry 1 in a session of its own. Fifteen Downs would reach 16 if nothing
  // held them, so ending on 11 shows the stop at the bottom; the second Up of the third case shows
  // the one at the top.
  const Case cases[] = {
      {{kDown, kDown}, 3},
      {{kUp}, 1},
      {{kDown, kUp, kUp}, 1},
      {std::vector<std::string>(15, kDown), 11},
      {{"a", "Q", "5", kLeft, kPgDn}, 1},  // letters and other keys do nothing
  };
  for (const Case& c : cases) {
    Session s;
    for (const auto& key : c.keys) s.keys().Key(key);
    s.Run();
    EXPECT_EQ(HighlightedEntry(s), c.entry);
    EXPECT_EQ(s.tracker.menu.MenuItem, c.entry);
    // Start-up resets the chip once, so a log of exactly that length means no key led to a further
    // chip write.
    EXPECT_EQ(s.writes().size(), kChipResetWrites) << "no command ran";
  }
}

TEST(MainMenu, PlayAndStopThroughKeysAndEntries) {
  Session s;
  // Keys and callbacks are queued here and take effect in this order during Run, so the instrument
  // is filled in before F5 loads it.
  s.keys().Then(
      [&] { s.tracker.song.InstrumentTable[3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}; });
  s.keys().Key(kF5);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    // Instruments 0-8 into channels 0-8, 11 writes each; channel 3 is op 8.
    const auto loaded = RegisterValues(s.writes(), kChipResetWrites, kSongStartWrites);
    ASSERT_EQ(loaded.size(), kSongStartWrites);
    // Channels 0 to 2 take 3 * 11 = 33 writes, so channel 3 has indexes 33 to 43. The instrument's
    // twelfth byte holds the tune and has no register of its own, which is why the value 12 is
    // missing from the list.
    const std::vector<std::pair<int, int>> channel3(loaded.begin() + 33, loaded.begin() + 44);
    EXPECT_EQ(channel3, (std::vector<std::pair<int, int>>{{0x2B, 1},
                                                          {0x28, 2},
                                                          {0x4B, 3},
                                                          {0x48, 4},
                                                          {0x6B, 5},
                                                          {0x68, 6},
                                                          {0x8B, 7},
                                                          {0x88, 8},
                                                          {0xC3, 9},
                                                          {0xEB, 10},
                                                          {0xE8, 11}}));
    EXPECT_EQ(s.host.TextAt(50, 1, 61),
              " Sequence:      Pattern:      Row:      Tempo:               ");
    EXPECT_EQ(s.host.BackgroundAt(50, 80), 2);
  });
  // Long enough for rows to fall at tempo 1; the numbers join the labels on the status line only
  // once a row has played.
  s.keys().Wait(0.5);
  s.keys().Key(kF5);  // ignored while playing
  s.keys().Then([&] {
    EXPECT_EQ(s.host.TextAt(50, 2, 11), "Sequence: 0") << "rows have played";
    EXPECT_EQ(s.host.ForegroundAt(50, 11), 14);
  });
  s.keys().Key(kF8);
  s.keys().Then([&] {
    EXPECT_EQ(s.tracker.playback.IsPlaying, 0);
    EXPECT_EQ(s.host.RowText(50), std::string(80, ' '));
    EXPECT_EQ(s.host.BackgroundAt(50, 1), 0);
  });
  s.keys().Key(kF8);  // ignored: nothing plays
  s.Run();
  // Counts one whole reset back from the end of the log. The reset begins with register 0, so
  // finding it here means the reset from F8 is the last thing written; a stray write after it
  // would push its start away from this index.
  const size_t stop_index = s.writes().size() - kChipResetWrites;
  EXPECT_EQ(s.writes()[stop_index].reg, 0) << "F8 reset the chip once, at the end";
  EXPECT_EQ(HighlightedEntry(s), 6);
}

TEST(MainMenu, EnterOnStopResetsEvenWhenNothingPlays) {
  Session s;
  for (int i = 0; i < 5; ++i) s.keys().Key(kDown);
  s.keys().Key(kEnter);
  s.Run();
  // One reset comes from start-up, the other from Enter on entry 6, five Downs below entry 1. The
  // entry acts on a stopped song, where the F8 key is ignored.
  EXPECT_EQ(s.writes().size(), 2 * kChipResetWrites);
  EXPECT_EQ(HighlightedEntry(s), 6);
}

TEST(MainMenu, PendingCommandRunsWithoutAKeyAndKeepsTheHighlight) {
  Session s;
  s.tracker.menu.PendingCommand = kPlayCommand;  // as an editor leaves it
  s.keys().Key(kF2);
  s.keys().Wait(0);  // the editor's first redraw would swallow a key typed with F2
  s.keys().Key(kEsc);
  s.Run();
  EXPECT_EQ(s.tracker.playback.IsPlaying, 1) << "play ran after the pattern editor returned";
  EXPECT_EQ(s.tracker.menu.PendingCommand, 0);
  // F2 put the highlight on entry 2, and the pending play starts the song without moving it to
  // another entry.
  EXPECT_EQ(HighlightedEntry(s), 2);
  EXPECT_EQ(s.host.TextAt(50, 2, 9), "Sequence:") << "status line refreshed after the chain";
}

// An editor puts back the screen it found, status line included, also when it leaves
// for another editor. One that started the song (F5) or stopped it (F8) before F1 used
// to leave the sequence editor under a status line of numbers without labels, or of a
// stopped song's last position.
TEST(MainMenu, AnEditorReachedFromAnotherShowsTheSongsStatusLine) {
  struct Case {
    bool playing_before;
    std::string editor_key;
    bool playing_after;
  };
  // The first case opens the pattern editor on a stopped song, starts it there with F5 and leaves
  // by F1. The second starts the song from the menu and stops it with F8 inside the pattern
  // editor. Both end in the sequence editor with the song in the opposite state to the one the
  // first editor found.
  const Case cases[] = {{false, kF5, true}, {true, kF8, false}};
  for (const Case& c : cases) {
    Session s;
    if (c.playing_before) s.keys().Key(kF5);
    for (const std::string& key : {kF2, c.editor_key, kF1}) {
      s.keys().Key(key);
      s.keys().Wait(0);  // the pattern editor's redraw would swallow a key typed with it
    }
    s.keys().Wait(1);
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(11, 26, 29), "S E Q U E N C E   E D I T O R");
      // An ASSERT in a callback returns from the callback only: the status line checks are
      // skipped, but the script and the other case still run.
      ASSERT_EQ(s.tracker.playback.IsPlaying, c.playing_after ? 1 : 0);
      if (c.playing_after) {
        EXPECT_EQ(s.host.TextAt(50, 2, 9), "Sequence:");
        EXPECT_EQ(s.host.BackgroundAt(50, 1), 2);
      } else {
        EXPECT_EQ(s.host.RowText(50), std::string(80, ' '));
        // Column 11 is where the sequence number stands, so a coloured cell left behind there is
        // caught even when its text is blank.
        EXPECT_EQ(s.host.BackgroundAt(50, 11), 0);
      }
    });
    s.Run();
  }
}

TEST(Quit, AnyKeyButYReturnsWithTheScreenRestored) {
  // F1 must count as an answer and no more: if it went on to the menu, the sequence editor would
  // cover row 11 and the comparison below would fail.
  for (const std::string& answer : std::vector<std::string>{"n", "N", kEsc, kF1, " "}) {
    Session s;
    std::vector<platform::Cell> before;
    // Taken before F5 and stored row by row, so the cell at row r, column c has index (r - 1) * 80
    // + c - 1; row 24, column 20 is 1859.
    s.keys().Then([&] {
      for (int r = 1; r <= 50; ++r)
        for (int c = 1; c <= 80; ++c) before.push_back(s.host.screen.At(r, c));
    });
    s.keys().Key(kF5);
    // Character 17 is Ctrl-Q, Q being the 17th letter.
    s.keys().Key(std::string(1, 17));
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(24, 28, 19), "Quit Wavelorn 2.0 ?");
      EXPECT_EQ(s.host.ForegroundAt(24, 28), 12);
      EXPECT_EQ(s.host.BackgroundAt(24, 28), 4);
      EXPECT_EQ(s.host.TextAt(23, 20, 1), "\xC9");
      EXPECT_EQ(s.host.TextAt(25, 59, 1), "\xBC");
    });
    s.keys().Wait(0.3);  // the song goes on while the question waits
    s.keys().Key(answer);
    s.Run();
    EXPECT_FALSE(s.exit_code);
    EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
    EXPECT_GT(s.tracker.playback.CurrentRow, 1);
    for (int r = 2; r <= 49; ++r)
      for (int c = 1; c <= 80; ++c) {
        // Leaves out the inside of the menu, where the highlight may have moved since the
        // snapshot; the loop already leaves out the status line on row 50, which the song has
        // changed. The question's box spans columns 20 to 59, so its ends on both sides of the
        // menu are still compared.
        if (r < 16 || r > 26 || c < 26 || c > 53) {
          ASSERT_EQ(s.host.screen.At(r, c), before[(r - 1) * 80 + c - 1]) << r << "," << c;
        }
      }
  }
}

TEST(Quit, YesSilencesTheChipAndSaysFarewell) {
  Session s;
  s.keys().Key(kF5);
  s.keys().Key(std::string(1, 17));
  s.keys().Type("y");
  size_t writes_before_quit = 0;
  s.keys().Then([] {});
  s.Run();
  ASSERT_EQ(s.exit_code, 0);
  writes_before_quit = s.writes().size() - kChipResetWrites;
  EXPECT_EQ(s.writes()[writes_before_quit].reg, 0x00) << "the chip is reset last";
  // Quitting silences the chip by the reset alone; the playing flag keeps its value.
  EXPECT_EQ(s.tracker.playback.IsPlaying, 1);
  EXPECT_EQ(s.host.screen.rows(), 25);
  EXPECT_EQ(s.host.TextAt(1, 1, 40), "Thank you for using Wavelorn version 2.0");
  EXPECT_EQ(s.host.ForegroundAt(1, 1), 7);
  EXPECT_EQ(s.host.TextAt(2, 1, 54), "If you wish to contact me, here are my email adresses:");
  EXPECT_EQ(s.host.ForegroundAt(2, 1), 10);
  EXPECT_NE(s.host.RowText(3).find("@wavelorn.invalid"), std::string::npos);
  EXPECT_EQ(s.host.ForegroundAt(3, 1), 14);
  // Text fills rows 1 to 3 and rows 4 and 5 stay empty, which leaves the cursor on row 6.
  EXPECT_EQ(s.host.screen.cursor_row(), 6) << "two empty lines follow";
}

}  // namespace
}  // namespace wavelorn::testing
