// F6 and F7 in the pattern editor: the pattern, or the song, from the cursor's row. The
// chip writes are compared with what the song itself says must sound, worked out here
// from its cells: the instruments loaded as F5 loads them, then for each row the note
// starts of its cells in channel order.

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "tests/patterns/editor_script.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
using Writes = std::vector<std::pair<int, int>>;

constexpr std::array<int, 12> kFNumbers = {363, 385, 408, 432, 458, 485,
                                           514, 544, 577, 611, 647, 686};
constexpr std::array<int, 9> kFirstOperator = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// Instrument i: bytes that tell the instruments apart, no fine tune.
song::Instrument InstrumentNumbered(int i) {
  const auto b = static_cast<uint8_t>(i);
  return {static_cast<uint8_t>(0x20 | b), 0x21, b, 0x10, 0xF2, 0xF3, 0x44, 0x45, 0x01, 0, 0, 0};
}

// Order 1, 2, 0, then the end: pattern 1 sets tempo 0 on its first row; each pattern
// has notes of its own in two channels, and pattern 3 is empty and in no position.
void BuildSong(song::Song& song) {
  for (int i = 0; i < 9; ++i) song.InstrumentTable[i] = InstrumentNumbered(i + 1);
  song.OrderList.fill(255);
  song.OrderList[0] = 1;
  song.OrderList[1] = 2;
  song.OrderList[2] = 0;
  song.InitialTempo = 5;
  for (int pattern = 0; pattern < 3; ++pattern) {
    for (int row = 0; row < 64; ++row) {
      SetCell(song, pattern, row, pattern, 13 + (row + 7 * pattern) % 60);
      if (row % 3 == 0) SetCell(song, pattern, row, 8, 40 + pattern);
    }
  }
  SetCell(song, 1, 0, 4, 0, 0xF0);
}

// The register writes that load instrument c into channel c for all nine channels.
Writes InstrumentLoads(const song::Song& song) {
  Writes writes;
  for (int c = 0; c < 9; ++c) {
    const int modulator = kFirstOperator[c];
    const int carrier = modulator + 3;
    const int regs[11] = {0x20 + carrier, 0x20 + modulator, 0x40 + carrier,  0x40 + modulator,
                          0x60 + carrier, 0x60 + modulator, 0x80 + carrier,  0x80 + modulator,
                          0xC0 + c,       0xE0 + carrier,   0xE0 + modulator};
    for (int k = 0; k < 11; ++k) writes.emplace_back(regs[k], song.InstrumentTable[c][k]);
  }
  return writes;
}

// The note starts of one row: key off, F-number, key on with block and the F-number's
// high bits. B sits at F-number 686, one block down.
void AppendRow(const song::Song& song, int pattern, int row, Writes& writes) {
  for (int c = 0; c < 9; ++c) {
    const int note = song.Patterns[pattern][song::CellOffset(row, c)];
    if (note < 1 || note > 96) continue;
    const int semitone = (note - 1) % 12;
    const int block = note / 12 - (semitone == 11 ? 1 : 0);
    const int fnumber = kFNumbers[semitone];
    writes.emplace_back(0xB0 + c, 0);
    writes.emplace_back(0xA0 + c, fnumber & 0xFF);
    writes.emplace_back(0xB0 + c, (fnumber >> 8) + 4 * block + 32);
  }
}

struct Case {
  const char* name;
  std::vector<std::string> keys_to_place_cursor;  // after F2
  std::string play_key;
  // The rows that must sound, as (pattern, row), in order.
  std::vector<std::pair<int, int>> rows;
  int tempo;  // on the status line once the first row plays
};

std::vector<std::pair<int, int>> Rows(int pattern, int from, int to) {
  std::vector<std::pair<int, int>> rows;
  for (int row = from; row <= to; ++row) rows.emplace_back(pattern, row);
  return rows;
}

std::vector<std::pair<int, int>> Joined(
    std::initializer_list<std::vector<std::pair<int, int>>> parts) {
  std::vector<std::pair<int, int>> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// Pattern 2 with the cursor on row 60: End, then three rows up.
std::vector<std::string> Pattern2Row60() { return {"+", "+", kEnd, kUp, kUp, kUp}; }

TEST(PlayFromCursor, RegisterWritesAreThoseOfTheSongFromThere) {
  const Case cases[] = {
      {"F6 repeats pattern 2 from row 60", Pattern2Row60(), kF6,
       Joined({Rows(2, 60, 63), Rows(2, 0, 63), Rows(2, 0, 10)}), 0},
      {"F7 plays on from position 1, row 60, through the end marker", Pattern2Row60(), kF7,
       Joined({Rows(2, 60, 63), Rows(0, 0, 63), Rows(1, 0, 20)}), 0},
      {"F7 in the order column plays position 2 from its first row",
       {"+", "+", kEnd, kTab, kDown, kDown},
       kF7,
       Joined({Rows(0, 0, 63), Rows(1, 0, 20)}),
       0},
      {"F6 on pattern 0 at row 5 starts at the tempo of position 2",
       {kDown, kDown, kDown, kDown, kDown},
       kF6,
       Joined({Rows(0, 5, 63), Rows(0, 0, 30)}),
       0},
      {"F7 on a pattern no position holds plays it once, then the song",
       {"+", "+", "+", kDown, kDown},
       kF7,
       Joined({Rows(3, 2, 63), Rows(1, 0, 30)}),
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.keys().Then([&] { BuildSong(s.tracker.song); });
    Press(s, kF2);
    for (const std::string& key : c.keys_to_place_cursor) Press(s, key);
    size_t from = 0;
    s.keys().Then([&] { from = s.writes().size(); });
    Press(s, c.play_key);
    s.keys().Then([&] {
      EXPECT_EQ(s.host.TextAt(50, 47, 3), " " + std::to_string(c.tempo) + " ")
          << s.host.Dump(50, 50);
    });
    // Tempo 0 and 5 both play at most a row per timer tick.
    for (size_t row = 0; row < c.rows.size() * 14; ++row) s.keys().Wait(0.055);
    s.Run();

    Writes expected = InstrumentLoads(s.tracker.song);
    for (const auto& [pattern, row] : c.rows) AppendRow(s.tracker.song, pattern, row, expected);
    const Writes played = RegisterValues(s.writes(), from);
    ASSERT_GE(played.size(), expected.size());
    size_t first_difference = 0;
    while (first_difference < expected.size() &&
           played[first_difference] == expected[first_difference])
      ++first_difference;
    EXPECT_EQ(first_difference, expected.size()) << "the first write that differs";
    if (first_difference < expected.size()) {
      EXPECT_EQ(played[first_difference], expected[first_difference]);
    }
  }
}

TEST(PlayFromCursor, AnEmptyPatternPlaysSilenceUntilF8) {
  Session s;
  Press(s, kF2);
  size_t from = 0;
  s.keys().Then([&] { from = s.writes().size(); });
  Press(s, kF6);
  for (int tick = 0; tick < 100; ++tick) s.keys().Wait(0.055);
  s.keys().Then([&] {
    EXPECT_TRUE(s.tracker.playback.IsPlaying);
    EXPECT_EQ(RegisterValues(s.writes(), from), InstrumentLoads(s.tracker.song))
        << "nothing but the instruments";
    EXPECT_EQ(s.host.TextAt(50, 2, 9), "Sequence:");
  });
  Press(s, kF8);
  s.keys().Then([&] {
    EXPECT_FALSE(s.tracker.playback.IsPlaying);
    EXPECT_EQ(s.host.RowText(50), std::string(80, ' '));
  });
  s.Run();
  EXPECT_TRUE(s.keys().script_empty());
}

}  // namespace
}  // namespace wavelorn::testing
