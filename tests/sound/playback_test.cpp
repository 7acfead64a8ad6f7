// Chip programming and the playback engine, checked on the register writes each row
// makes.

#include "tracker/sound/playback.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tests/support/session.h"
#include "tests/support/song_cells.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/status_line.h"
#include "tracker/sound/opl.h"

namespace wavelorn::testing {
namespace {

using Writes = std::vector<std::pair<int, int>>;
// Length of one timer tick in seconds. Rows start on ticks, so the timing tests count in this
// unit.
constexpr double kTick = 1.0 / platform::kTimerTicksPerSecond;

// A started tracker whose song a test fills before playing it row by row.
struct Rig {
  Rig() {
    s.StartUp();
    // Drops the start-up reset, so that a test's first write is at index 0.
    s.writes().clear();
  }
  void Cell(int pattern, int row, int channel, int note, int effect) {
    SetCell(s.tracker.song, pattern, row, channel, note, effect);
  }
  // Starts the song and returns the writes of each of the next `rows` played rows.
  std::vector<Writes> PlayRows(int rows) {
    shell::PlaySong(s.tracker);
    // PlaySong has just loaded the channels' instruments; without this the 99 writes of that load
    // would come before those of the first row.
    s.writes().clear();
    return ContinueRows(rows);
  }
  std::vector<Writes> ContinueRows(int rows) {
    std::vector<Writes> played;
    // The guard ends the loop when no more rows come, for instance after the song has stopped. The
    // result may then be shorter than asked, which is why tests check its size before indexing.
    for (int guard = 0; static_cast<int>(played.size()) < rows && guard < 100000; ++guard) {
      const size_t before = s.writes().size();
      const int row_before = s.tracker.playback.CurrentRow;
      const int position_before = s.tracker.playback.SequencePosition;
      shell::PollPlayback(s.tracker);
      // A poll counts as a played row if the row, the position or the number of writes changed. A
      // row that writes nothing therefore still adds an empty entry, and polls between rows add
      // none.
      if (s.tracker.playback.CurrentRow != row_before ||
          s.tracker.playback.SequencePosition != position_before || s.writes().size() != before)
        played.push_back(RegisterValues(s.writes(), before));
      // The clock moves after the poll, so the first row is played at the starting time itself.
      s.host.clock.Advance(kTick);
    }
    return played;
  }
  Session s;
};

// Lets tests use the Rig members directly, while Rig stays a plain struct that a test can also
// create afresh inside a loop.
struct Engine : ::testing::Test, Rig {};

TEST_F(Engine, PlayNoteCases) {
  struct Case {
    int channel, note;
    Writes expected;
  };
  // The first write releases the key before the pitch changes. The last is 32 for key on, plus 4 x
  // block, plus the top two bits of the frequency number. Note 96 is block 7 with number 686: 686
  // & 255 = 174 and 32 + 28 + 2 = 62. For note 97, block 8 adds another 32, and the sum 65 carries
  // out of the key-on bit.
  const Case cases[] = {
      {0, 1, {{0xB0, 0}, {0xA0, 107}, {0xB0, 33}}},
      {2, 12, {{0xB2, 0}, {0xA2, 174}, {0xB2, 34}}},
      {4, 13, {{0xB4, 0}, {0xA4, 107}, {0xB4, 37}}},
      {8, 96, {{0xB8, 0}, {0xA8, 174}, {0xB8, 62}}},
      {1, 97, {{0xB1, 0}, {0xA1, 107}, {0xB1, 65}}},         // block 8: key-on bit clear
      {1, 118, {{0xB1, 0}, {0xA1, 611 & 255}, {0xB1, 70}}},  // A, block 9
  };
  for (const Case& c : cases) {
    s.writes().clear();
    sound::PlayNote(s.tracker.engine(), c.channel, c.note);
    EXPECT_EQ(RegisterValues(s.writes()), c.expected) << "note " << c.note;
  }
}

TEST_F(Engine, InstrumentsLoadIntoTheChannelsRegisters) {
  s.tracker.song.InstrumentTable[7] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99};
  sound::LoadInstrumentToChannel(s.tracker.engine(), 8, 7);
  EXPECT_EQ(RegisterValues(s.writes()), (Writes{{0x35, 1},
                                                {0x32, 2},
                                                {0x55, 3},
                                                {0x52, 4},
                                                {0x75, 5},
                                                {0x72, 6},
                                                {0x95, 7},
                                                {0x92, 8},
                                                {0xC8, 9},
                                                {0xF5, 10},
                                                {0xF2, 11}}));
  EXPECT_EQ(s.tracker.playback.ChannelState[sound::kChannelInstrumentRow][8], 7);
  s.writes().clear();
  sound::ResetChip(s.tracker.opl(), sound::kSilenceChannels);
  EXPECT_EQ(s.writes().size(), kSilenceChannelsWrites);
  EXPECT_EQ(s.writes().back(), (platform::OplWrite{0xC8, 0x20}));
  s.writes().clear();
  sound::ResetChip(s.tracker.opl(), sound::kQuietOperators);
  EXPECT_EQ(s.writes().size(), kQuietOperatorsWrites);
}

// The row delays are built by adding 0.05 to 0.03 again and again in single precision,
// so from tempo 3 on each carries the rounding of its sums: 0.179999992 where the float
// nearest 0.18 is 0.180000007. The row clock adds these very values to the time of the
// row before, so they decide when every row of a song falls, in the tracker and in a
// render alike. Pinned bit for bit: computing them as exact products would move rows.
TEST_F(Engine, TempoTableIsBuiltBySinglePrecisionSums) {
  const std::array<float, 17> expected = {
      0.0299999993f, 0.0799999982f, 0.129999995f, 0.179999992f, 0.229999989f, 0.280000001f,
      0.330000013f,  0.380000025f,  0.430000037f, 0.480000049f, 0.530000031f, 0.580000043f,
      0.630000055f,  0.680000067f,  0.730000079f, 0.780000091f, 0.0f};
  // Compared for exact equality, without a tolerance, because the rounding is the point. The last
  // of the 17 entries is never filled and stays 0.
  EXPECT_EQ(s.tracker.playback.TempoTable, expected);
}

TEST_F(Engine, NoteRowsWithTuneAndSlides) {
  s.tracker.song.InstrumentTable[0][11] = 0x35;  // tune 3
  Cell(0, 0, 0, 37, 0);                          // C-4
  Cell(0, 1, 0, 37, 0x13);                       // slide down 3 on a note row
  Cell(0, 2, 0, 0, 0x25);                        // slide up 6 on a row without a note
  Cell(0, 3, 0, 0, 0);
  const auto rows = PlayRows(4);
  ASSERT_EQ(rows.size(), 4u);
  // 363 + round(1.6 * 3) = 368; bits 8-9 from the table, block 3, key on.
  EXPECT_EQ(rows[0], (Writes{{0xB0, 0}, {0xA0, 368 & 255}, {0xB0, 1 + 12 + 32}}));
  // t = 3 - 3 = 0: the slide cancels the tune.
  EXPECT_EQ(rows[1], (Writes{{0xB0, 0}, {0xA0, 363 & 255}, {0xB0, 45}}));
  // The slid value is what gets remembered, so the next row slides from 363 and not from the tuned
  // 368.
  EXPECT_EQ(s.tracker.playback.ChannelState[sound::kLastFNumberRow][0], 363);
  // LastFNumber - SlideOffset = 363 - (31 - 0x25) = 369, low byte only.
  EXPECT_EQ(rows[2], (Writes{{0xA0, 369 & 255}}));
  // No note and no effect means no writes, but the row was still played and has its entry.
  EXPECT_TRUE(rows[3].empty());
}

TEST_F(Engine, EffectCases) {
  struct Case {
    const char* name;
    int note, effect;
    Writes expected;  // writes of the row, channel 1 (op 1)
  };
  // Ax sets 0x44 to (x - 1) x 4, so AF gives 56 and A0 gives -4, stored as 252. Bx and Cx use x x
  // 4 without the shift: BD puts 52 in 0x41 and CF puts 60 in 0x44.
  const Case cases[] = {
      {"A0 is -4 on the chip", 0, 0xA0, {{0x44, 252}}},
      {"A1", 0, 0xA1, {{0x44, 0}}},
      {"AF", 0, 0xAF, {{0x44, 56}}},
      {"B0", 0, 0xB0, {{0x41, 0}}},
      {"BD", 0, 0xBD, {{0x41, 52}}},
      {"BE does nothing", 0, 0xBE, {}},
      {"CF", 0, 0xCF, {{0x44, 60}}},
      {"01 with a note only plays the note", 13, 0x01, {{0xB1, 0}, {0xA1, 107}, {0xB1, 37}}},
      {"slide 0A on a silent row", 0, 0x0A, {{0xA1, 6}}},  // LastFNumber 0 - (-6)
      {"notes 121-126 take the no-note path", 121, 0, {}},
      {"note bytes above 128 too", 200, 0, {}},
      {"instrument cell above 127 is passed over", 128, 200, {}},
  };
  for (const Case& c : cases) {
    // A new tracker for each case keeps the remembered frequency at 0, which the silent slide
    // depends on, and keeps one case's volume or instrument out of the next.
    Rig fresh;
    fresh.Cell(0, 0, 1, c.note, c.effect);
    const auto rows = fresh.PlayRows(1);
    ASSERT_EQ(rows.size(), 1u) << c.name;
    EXPECT_EQ(rows[0], c.expected) << c.name;
  }
}

TEST_F(Engine, InstrumentChangesByEffectAndByCell) {
  s.tracker.song.InstrumentTable[1] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 0};
  // Filling all bytes with the instrument's own number lets one written value tell which
  // instrument was loaded.
  s.tracker.song.InstrumentTable[5].fill(5);
  s.tracker.song.InstrumentTable[0x35].fill(0x35);
  Cell(0, 0, 0, 0, 0x31);    // instrument 1, no skip
  Cell(0, 1, 0, 0, 0x31);    // already loaded: nothing
  // A note byte of 128 makes the effect byte an instrument number. The same byte is also run as an
  // effect, whose low digit selects instrument 5, so the channel is loaded twice.
  Cell(0, 2, 0, 128, 0x35);  // 5 by the effect rule, then 0x35 by the cell
  Cell(0, 3, 0, 0, 0);
  const auto rows = PlayRows(4);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 11u);
  EXPECT_EQ(rows[0][0], std::make_pair(0x23, 11));
  EXPECT_TRUE(rows[1].empty());
  // Two loads of 11 writes each, the effect's first. The cell's instrument comes last and is the
  // one the channel keeps.
  ASSERT_EQ(rows[2].size(), 22u);
  EXPECT_EQ(rows[2][0].second, 5);
  EXPECT_EQ(rows[2][11].second, 0x35);
  EXPECT_EQ(s.tracker.playback.ChannelState[sound::kChannelInstrumentRow][0], 0x35);
  EXPECT_EQ(s.tracker.playback.SequencePosition, 0);
}

TEST_F(Engine, SkipInChannelThreeStopsTheRowAndMovesOn) {
  s.tracker.song.OrderList[0] = 0;
  s.tracker.song.OrderList[1] = 1;
  Cell(0, 5, 2, 13, 0);
  // Channels are played in rising order, so channel 2 has already sounded when this skip is met,
  // and channel 4 is never reached.
  Cell(0, 5, 3, 0, 0xD0);
  Cell(0, 5, 4, 13, 0);  // never played
  Cell(1, 0, 0, 1, 0);
  s.tracker.song.OrderList[2] = 255;
  auto rows = PlayRows(7);
  ASSERT_EQ(rows.size(), 7u);
  // Rows count from 0, so this is the sixth played row: channel 2 is there and channel 4 is not.
  EXPECT_EQ(rows[5], (Writes{{0xB2, 0}, {0xA2, 107}, {0xB2, 37}}));
  EXPECT_EQ(rows[6], (Writes{{0xB0, 0}, {0xA0, 107}, {0xB0, 33}})) << "row 0 of position 1";
  EXPECT_EQ(s.tracker.playback.SequencePosition, 1);
  EXPECT_EQ(s.host.TextAt(50, 11, 3), " 1 ");
}

TEST_F(Engine, TempoOfTheHighestChannelWins) {
  Cell(0, 0, 2, 0, 0xF5);
  Cell(0, 0, 6, 0, 0xF3);
  PlayRows(1);
  // Both tempo effects are on the same row. Channel 6 comes after channel 2, so its 3 replaces the
  // 5.
  EXPECT_EQ(s.tracker.playback.CurrentTempo, 3);
  // Rows now come every 0.18 s: a row on the first tick past each due time.
  const double start = s.host.clock.PreciseTimeOfDaySeconds();
  ContinueRows(4);
  // The start was read one tick after the first row, and the loop advances one tick past the last,
  // so the two cancel and four rows span 4 x 4 = 16 ticks.
  const double elapsed = s.host.clock.PreciseTimeOfDaySeconds() - start;
  EXPECT_NEAR(elapsed, 4 * 4 * kTick, kTick) << "0.18 s rounds up to 4 ticks";
}

TEST_F(Engine, EndMarkerWrapsAndTheStatusLineShowsItOnce) {
  s.tracker.song.OrderList[0] = 3;
  s.tracker.song.OrderList[1] = 255;
  Cell(3, 0, 0, 25, 0);
  // A pattern has 64 rows, so the next row is the first to meet the end marker.
  auto rows = PlayRows(64);
  rows = ContinueRows(1);
  EXPECT_EQ(rows[0], (Writes{{0xB0, 0}, {0xA0, 107}, {0xB0, 41}})) << "row 0 of position 0 again";
  // The row that wraps already plays position 0, while the status line still shows position 1 and
  // its marker. The following row brings the line up to date.
  EXPECT_EQ(s.host.TextAt(50, 11, 3), " 1 ");
  EXPECT_EQ(s.host.TextAt(50, 25, 6), " 255  ");
  ContinueRows(1);
  EXPECT_EQ(s.host.TextAt(50, 11, 3), " 0 ");
  EXPECT_EQ(s.host.TextAt(50, 25, 4), " 3  ");
  EXPECT_EQ(s.host.ForegroundAt(50, 11), 14);
  EXPECT_EQ(s.host.BackgroundAt(50, 11), 2);
}

TEST_F(Engine, PauseAndResumeRestoreTheAttackDecay) {
  // 0xAB and 0xCD are the attack and decay bytes of the two operators, chosen to differ from the
  // values a pause writes.
  s.tracker.song.InstrumentTable[2] = {0, 0, 0, 0, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0};
  Cell(0, 0, 2, 13, 0);
  // Note 127 pauses the channel by overwriting both attack and decay registers instead of
  // releasing the key.
  Cell(0, 1, 2, 127, 0);
  Cell(0, 2, 2, 0, 0);
  Cell(0, 3, 2, 25, 0);
  const auto rows = PlayRows(4);
  EXPECT_EQ(rows[1], (Writes{{0x65, 0xF5}, {0x62, 0x04}}));
  EXPECT_TRUE(rows[2].empty());
  // The instrument's bytes go back before the key is struck, otherwise the new note would start
  // with the pause's envelope.
  EXPECT_EQ(rows[3], (Writes{{0x65, 0xAB}, {0x62, 0xCD}, {0xB2, 0}, {0xA2, 107}, {0xB2, 41}}));
}

TEST_F(Engine, FastForwardRunsThePatternSilently) {
  s.tracker.song.OrderList[1] = 1;
  s.tracker.song.OrderList[2] = 255;
  for (int row = 0; row < 64; ++row) Cell(0, row, 0, 13, 0xA5);
  Cell(0, 10, 1, 0, 0xC8);  // instrument volume still runs
  Cell(0, 20, 1, 0, 0xF0);  // so do tempo changes
  Cell(1, 0, 0, 1, 0);
  screen::FastForwardKey(s.tracker);
  const auto rows = PlayRows(2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Writes{{0x44, 32}})) << "one tick ran the whole pattern, sounding nothing";
  EXPECT_EQ(s.tracker.playback.CurrentTempo, 0);
  EXPECT_EQ(rows[1], (Writes{{0xB0, 0}, {0xA0, 107}, {0xB0, 33}}));
  EXPECT_EQ(s.tracker.playback.FastForward, 0);
}

TEST_F(Engine, OutOfRangeSongDataStaysInsideTheTables) {
  s.tracker.song.OrderList[0] = 60;                               // no such pattern: plays as empty
  for (int p = 1; p < 100; ++p) s.tracker.song.OrderList[p] = 0;  // never ends
  // A negative tempo would index before the start of TempoTable if it were used as it stands.
  s.tracker.song.InitialTempo = -3;
  Cell(0, 0, 0, 13, 0);
  auto rows = PlayRows(64);
  // Rows of a pattern that does not exist still take their time and are counted, but they write
  // nothing.
  for (const auto& row : rows) EXPECT_TRUE(row.empty());
  rows = ContinueRows(1);
  EXPECT_EQ(rows[0].size(), 3u) << "position 1 plays pattern 0";
  // Position 0 took 64 rows and position 1 has played one. These 99 x 64 rows finish positions 1
  // to 99 and play the first row after the wrap.
  rows = ContinueRows(99 * 64);
  EXPECT_EQ(s.tracker.playback.SequencePosition, 0) << "past position 99 the song wraps";
}

TEST_F(Engine, PlaybackGoesOnAcrossMidnight) {
  // Half a second before the clock returns to 0. Twenty rows at two ticks each take longer than
  // that, so a due time set before midnight has to be met after it.
  s.host.clock.Set(86400.0 - 0.5);
  const auto rows = PlayRows(20);
  EXPECT_EQ(rows.size(), 20u);
  // Confirms that the clock did wrap, without which the test would prove nothing.
  EXPECT_LT(s.host.clock.PreciseTimeOfDaySeconds(), 10.0);
  EXPECT_EQ(s.tracker.playback.CurrentRow, 20);
}

TEST_F(Engine, RowsLandOnTheTickGrid) {
  Cell(0, 0, 0, 13, 0);
  shell::PlaySong(s.tracker);
  s.writes().clear();
  // Drive it the way a key loop does: sleep until the row is due, then tick.
  std::vector<double> row_times;
  while (row_times.size() < 6) {
    s.host.clock.Advance(sound::SecondsUntilRowDue(s.tracker.engine()));
    const int row = s.tracker.playback.CurrentRow;
    shell::PollPlayback(s.tracker);
    // Watches the row number and not the writes, since rows after the first are empty here.
    if (s.tracker.playback.CurrentRow != row)
      row_times.push_back(s.host.clock.PreciseTimeOfDaySeconds());
  }
  // The first row plays at once, whenever the key came; the rest follow the timer.
  for (size_t i = 2; i < row_times.size(); ++i) {
    // Tempo 1 asks for 0.08 s, more than one tick and less than two, so each row waits for the
    // second. The interval after the first row is not checked, as that row need not lie on a tick.
    EXPECT_NEAR(row_times[i] - row_times[i - 1], 2 * kTick, 0.001)
        << "tempo 1 is every second tick";
    // Expressed in ticks, a time on the grid is close to a whole number.
    const double ticks = row_times[i] * platform::kTimerTicksPerSecond;
    EXPECT_NEAR(ticks, std::round(ticks), 0.01) << "on the grid";
  }
}

}  // namespace
}  // namespace wavelorn::testing
