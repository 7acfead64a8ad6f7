// A long session on the headless platform: a song plays through simulated days, the
// time of day wrapping at midnight, while the musician works in every editor, saves
// every hour and the recovery copies come and go. Rows keep to the tick grid without
// drifting, and the memory the program holds does not grow.
//
// The clock is virtual, so two days take seconds. The figures (rows, lateness, live
// allocations) are printed for the record.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/host/recovery_store.h"
#include "tests/files/file_fixtures.h"
#include "tests/hardening/allocation_count.h"
#include "tests/patterns/editor_script.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

constexpr double kTick = 1.0 / platform::kTimerTicksPerSecond;
constexpr double kHourS = 3600;
constexpr int kHours = 48;
constexpr double kAfterMidnightS = 1.0;

// The chip's port, keeping no writes: it notes when each row starts (when the engine
// has set the time the next row is due, at the row's first write; every row of the
// song writes) and how far that is from the tick grid.
class RowTimer : public platform::OplPort {
 public:
  RowTimer(platform::Clock& clock, const sound::PlaybackState& playback)
      : clock_(clock), playback_(playback) {}
  void WriteRegister(uint8_t, uint8_t) override {
    ++writes;
    if (!playback_.IsPlaying || playback_.NextRowTime == last_due_) return;
    last_due_ = playback_.NextRowTime;
    const double now_s = clock_.PreciseTimeOfDaySeconds();
    if (rows == 0) first_row_s = now_s;
    const double ticks = now_s / kTick;
    const double late_s = (ticks - std::floor(ticks)) * kTick;
    if (rows > 0) {
      double gap_s = now_s - last_row_s;
      if (gap_s < 0) {
        gap_s += platform::kSecondsPerDay;
        ++midnights;
      }
      const long gap_ticks = std::lround(gap_s / kTick);
      // A day is not a whole number of ticks: the grid starts afresh at midnight, and
      // the rows about it may stand a tick nearer or off the new grid.
      if (rows == 1) {
        // The first row starts with the key that starts the song, between two ticks.
      } else if (now_s < kAfterMidnightS) {
        ++rows_at_midnight;
        worst_midnight_gap_ticks = std::max(worst_midnight_gap_ticks, std::labs(gap_ticks - 4));
      } else {
        worst_late_s = std::max(worst_late_s, late_s);
        longest_gap_ticks = std::max(longest_gap_ticks, gap_ticks);
        shortest_gap_ticks = std::min(shortest_gap_ticks, gap_ticks);
      }
    }
    last_row_s = now_s;
    ++rows;
  }
  uint8_t ReadStatus() override { return 0; }

  long rows = 0;
  long writes = 0;
  int midnights = 0;
  double worst_late_s = 0;
  long longest_gap_ticks = 0;
  long shortest_gap_ticks = 1L << 40;
  long rows_at_midnight = 0;
  long worst_midnight_gap_ticks = 0;
  double first_row_s = 0;
  double last_row_s = 0;

 private:
  platform::Clock& clock_;
  const sound::PlaybackState& playback_;
  float last_due_ = -1;
};

// Pattern 0 alone, on loop: a note in every row of channel 0 and more in the others,
// at tempo 3 (0.18 s: a row every fourth tick).
void FillSong(song::Song& song) {
  song.OrderList.fill(song::kEndOfSequence);
  song.OrderList[0] = 0;
  for (int row = 0; row < song::kRowsPerPattern; ++row) {
    for (int channel = 0; channel < song::kChannelCount; channel += 1 + row % 3) {
      song.Patterns[0][song::CellOffset(row, channel)] = static_cast<uint8_t>(1 + (row * 5) % 90);
    }
  }
  song.Patterns[0][song::CellOffset(0, 8) + 1] = 0xF3;
  song.InitialTempo = 3;
  for (int i = 0; i < 9; ++i)
    song.InstrumentTable[i] = {0x21, 0x31, 0x4F, 0x00, 0xF2, 0xF2,
                               0x54, 0x56, 0x0E, 0x01, 0x00, 0x00};
}

// One hour of work: the song saved, every editor opened and used, then the song plays
// on alone, with changes unsaved, until the hour is up.
void ScriptHour(Session& s, int hour) {
  const auto work = [&](const std::string& key) {
    Press(s, key);
    s.keys().Wait(0.4);  // a musician's pace
  };
  // The last hour's work saved, under the name the field offers.
  s.keys().Key(Ctrl('S'));
  s.keys().Key(kEnter);
  if (hour > 0) s.keys().Type("Y");  // over the file of the hour before
  s.keys().Type(" ");
  for (const std::string& key : {kDown, kDown, kUp}) work(key);  // the menu's highlight
  work(kF2);                                                     // the pattern editor
  for (const char* key : {"Q", "W", "E", "R", "T"}) work(key);   // notes, the cursor going down
  for (const std::string& key : {kDown, kUp, kPgDn, kPgUp, kHome}) work(key);
  work(kEsc);
  work(kF1);  // the sequence editor, looked through
  for (const std::string& key : {kDown, kRight, kUp, kLeft}) work(key);
  work(kEsc);
  for (const std::string& key : {kF3, kEsc, kF4, kEsc, kF12, kEsc}) work(key);  // the others
  s.keys().Wait(kHourS - 12);
}

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * 4;
}

TEST(Soak, TwoDaysOfPlayingAndEditingKeepTimeAndMemory) {
  FileSession s;
  TempDir place;
  platform::HostRecoveryStore recovery(place.path());
  RowTimer timer(s.host.clock, s.tracker.playback);
  s.tracker.platform.opl = &timer;
  s.tracker.platform.recovery = &recovery;
  s.host.clock.Set(23 * kHourS + 30 * 60);  // half an hour before midnight
  s.keys().Then([&] {
    FillSong(s.tracker.song);
    s.tracker.song.CurrentFileName = "soak.hsc";
  });
  s.keys().Key(kF5);

  long allocations_after_first_hour = 0;
  long resident_after_first_hour_kb = 0;
  int hour = 0;
  // Each hour's script is added as the one before ends, so the script itself stays small.
  std::function<void()> next_hour = [&] {
    if (hour == 1) {
      allocations_after_first_hour = LiveAllocations();
      resident_after_first_hour_kb = ResidentKilobytes();
    }
    if (hour == kHours) return;
    ScriptHour(s, hour++);
    s.keys().Then(next_hour);
  };
  s.keys().Then(next_hour);
  s.Run();

  const long allocation_growth = LiveAllocations() - allocations_after_first_hour;
  const long resident_growth_kb = ResidentKilobytes() - resident_after_first_hour_kb;
  std::printf("soak: %d simulated hours, %ld rows, %ld chip writes, %d midnights\n", kHours,
              timer.rows, timer.writes, timer.midnights);
  std::printf(
      "soak: rows %ld to %ld ticks apart, at most %.2f ms after their tick; "
      "%ld rows within a second after midnight, at most %ld tick off\n",
      timer.shortest_gap_ticks, timer.longest_gap_ticks, timer.worst_late_s * 1000,
      timer.rows_at_midnight, timer.worst_midnight_gap_ticks);
  std::printf("soak: live allocations %+ld, resident memory %+ld KiB after the first hour\n",
              allocation_growth, resident_growth_kb);

  EXPECT_FALSE(s.exit_code);
  EXPECT_EQ(hour, kHours) << "every hour's work was done";
  EXPECT_EQ(timer.midnights, 2);
  // Tempo 3 is 0.18 s: every row starts on the fourth tick after the one before, at
  // midnight too, and right on its tick.
  EXPECT_EQ(timer.shortest_gap_ticks, 4);
  EXPECT_EQ(timer.longest_gap_ticks, 4);
  EXPECT_LT(timer.worst_late_s, 0.001);
  EXPECT_LE(timer.worst_midnight_gap_ticks, 1);
  const double span_s =
      timer.last_row_s - timer.first_row_s + timer.midnights * platform::kSecondsPerDay;
  EXPECT_NEAR(static_cast<double>(timer.rows), span_s / (4 * kTick) + 1, timer.midnights)
      << "no row missed";
  EXPECT_GT(span_s, (kHours - 1) * kHourS);
  EXPECT_LE(allocation_growth, 0) << "the program holds more memory the longer it runs";
  EXPECT_LE(std::filesystem::file_size(s.dir.File("soak.hsc")), 1587 + 1152u);
  const auto copies = std::distance(std::filesystem::directory_iterator(place.path()),
                                    std::filesystem::directory_iterator());
  EXPECT_GE(copies, 1) << "the unsaved hours were copied";
  EXPECT_LE(copies, platform::HostRecoveryStore::kCopiesKept);
}

}  // namespace
}  // namespace wavelorn::testing
