// The HSC song file byte by byte: what is written where, both variants when read, short
// files, and the highest pattern taken from the order list.

#include "song/hsc_file.h"

#include <gtest/gtest.h>

#include "tests/files/file_fixtures.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

using song::Song;

// The offset of pattern 0: 128 instruments of 12 bytes make 1536, then come 50 order bytes and one
// spare byte, 1536 + 50 + 1 = 1587.
constexpr size_t kPattern0 = 1587;

// A song with recognisable bytes everywhere: instrument i byte k is i + k, the last
// cell of pattern k holds k + 1 and k + 2.
std::unique_ptr<Song> SampleSong() {
  auto s = std::make_unique<Song>();
  for (int i = 0; i < 128; ++i)
    for (int k = 0; k < 12; ++k) s->InstrumentTable[i][k] = static_cast<uint8_t>(i + k);
  for (int k = 0; k < 50; ++k) {
    // Row 63, channel 8 is cell 63 * 9 + 8 = 575, the last of 576, so at two bytes a cell it
    // covers the end of the pattern.
    testing::SetCell(*s, k, 63, 8, k + 1, k + 2);
    s->Patterns[k][0] = static_cast<uint8_t>(0x80 | k);
  }
  // 255 marks an unused position. Tests then set just the positions they need, and those alone
  // decide how many patterns are written.
  s->OrderList.fill(255);
  s->SongTitle = "SONGNAME";
  s->InitialTempo = 5;
  return s;
}

// Saves the song to memory and returns the bytes. Saving also changes the song it is given, which
// is why the parameter is not const.
Bytes Written(Song& s, int* polls = nullptr) {
  MemoryWriter out;
  int count = 0;
  EXPECT_EQ(song::WriteSongFile(s, out, [&] { ++count; }), 0);
  if (polls) *polls = count;
  return out.bytes;
}

TEST(HscFile, WritesTheLayoutWithTitleTempoAndPatternsUpToTheHighest) {
  auto s = SampleSong();
  const int order[] = {3, 0, 255, 7, 255, 2};
  for (int p = 0; p < 6; ++p) s->OrderList[p] = static_cast<int16_t>(order[p]);
  s->OrderList[60] = 40;  // beyond the sequence: not written, not counted
  int polls = 0;
  const Bytes file = Written(*s, &polls);

  ASSERT_EQ(file.size(), kPattern0 + 8 * 1152u) << "patterns 0-7: the 7 after the first 255 counts";
  // That is one write for each instrument, order position and pattern, 186 in all.
  EXPECT_EQ(polls, 128 + 50 + 8) << "playback is polled after every write";
  // Instrument 4 starts at byte 48. The offset 2 is its third byte, which SampleSong filled with 4
  // + 2 = 6.
  EXPECT_EQ(file[12 * 4 + 2], 6) << "instrument 4, byte 3";
  const std::string title = "SONGNAME" + std::string(16, ' ');
  // The title takes the place of instruments 125 and 126, two times 12 bytes, so what SampleSong
  // had put there is overwritten.
  EXPECT_EQ(Bytes(file.begin() + 12 * 125, file.begin() + 12 * 127),
            Bytes(title.begin(), title.end()))
      << "8 characters and 16 blanks";
  // Instrument 127 carries the marker of the new variant: eleven bytes of 255, then the tempo.
  EXPECT_EQ(Bytes(file.begin() + 12 * 127, file.begin() + 12 * 128),
            (Bytes{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 5}));
  EXPECT_EQ(Bytes(file.begin() + 1536, file.begin() + 1542), (Bytes{3, 0, 255, 7, 255, 2}));
  // Position 49 is the last one stored, at 1536 + 49 = 1585. The spare byte behind it is written
  // as a blank.
  EXPECT_EQ(file[1585], 255);
  EXPECT_EQ(file[1586], 0x20);
  for (int k = 0; k <= 7; ++k) {
    EXPECT_EQ(file[kPattern0 + 1152 * k], 0x80 | k);
    EXPECT_EQ(file[kPattern0 + 1152 * k + 1150], k + 1)
        << "row 63, channel 8 is bytes 1150 and 1151";
    EXPECT_EQ(file[kPattern0 + 1152 * k + 1151], k + 2);
  }
  EXPECT_EQ(s->InstrumentTable[127][11], 5) << "saving stores the marker in memory too";
  EXPECT_EQ(s->InstrumentTable[125][0], 'S');
}

TEST(HscFile, TheHighestPatternComesFromTheSequenceAlone) {
  struct Case {
    std::vector<int> order;  // positions 0.., the rest 255
    size_t patterns;
  };
  // Pattern 0 is written even when no position names it, and a number above 49 is cut to the last
  // pattern: 60 gives 50 patterns, not 61.
  const Case cases[] = {
      {{0}, 1},  // only pattern 0: 1587 + 1152 bytes
      {{}, 1},   // all 255
      {{0, 0, 0}, 1}, {{12, 49}, 50},
      {{60, 1}, 50},  // a pattern that does not exist, read from another program's file
  };
  for (const Case& c : cases) {
    auto s = SampleSong();
    for (size_t p = 0; p < c.order.size(); ++p) s->OrderList[p] = static_cast<int16_t>(c.order[p]);
    EXPECT_EQ(Written(*s).size(), kPattern0 + 1152 * c.patterns) << c.order.size();
  }
}

TEST(HscFile, AFailedWriteStopsTheWriting) {
  auto s = SampleSong();
  s->OrderList[0] = 0;
  MemoryWriter out;
  // The 128 instruments go first, so write 130 is the second order byte. A count of exactly 130
  // afterwards shows that nothing was tried after the failure.
  out.fail_at = 130;
  EXPECT_EQ(song::WriteSongFile(*s, out, nullptr), platform::kDiskFull);
  EXPECT_EQ(out.writes, 130);
}

TEST(HscFile, ANewVariantFileReadsBackAsItWasSaved) {
  auto saved = SampleSong();
  saved->OrderList[0] = 2;
  saved->OrderList[1] = 0;
  const Bytes file = Written(*saved);

  auto loaded = std::make_unique<Song>();
  // Leftovers of an earlier song, one in an order position and one in a pattern. Loading treats
  // them differently: the position stays and the pattern is cleared.
  loaded->OrderList[70] = 9;
  loaded->Patterns[10][5] = 1;
  song::ReadSongFile(*loaded, file);
  EXPECT_EQ(loaded->SongTitle, "SONGNAME                ") << "24 characters, blanks kept";
  EXPECT_EQ(loaded->InitialTempo, 5);
  EXPECT_EQ(loaded->FormatDescription, "(New HSC format)   ");
  // Both tables agree in 125 to 127 too, because saving had put the title and the marker into the
  // saved song's own table.
  EXPECT_EQ(loaded->InstrumentTable, saved->InstrumentTable);
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(loaded->Patterns[k], saved->Patterns[k]);
  EXPECT_EQ(loaded->Patterns[10], song::Pattern{}) << "patterns the file does not hold are cleared";
  EXPECT_EQ(loaded->OrderList[0], 2);
  EXPECT_EQ(loaded->OrderList[2], 255);
  EXPECT_EQ(loaded->OrderList[70], 9) << "positions 50-99 are not in the file";
}

TEST(HscFile, AnOldVariantFileKeepsItsLastInstrumentsAndHasNoTitle) {
  auto s = SampleSong();
  s->OrderList[0] = 1;
  Bytes file = Written(*s);
  // One wrong byte among the eleven is enough for the file to count as old.
  file[12 * 127 + 4] = 0;  // the marker broken: an old file
  file[1586] = 0x77;       // another program's spare byte
  auto loaded = std::make_unique<Song>();
  song::ReadSongFile(*loaded, file);
  EXPECT_EQ(loaded->SongTitle, "");
  // The old variant stores no tempo, so it becomes 1, although byte 11 of the last instrument
  // still holds 5 and is kept as instrument data.
  EXPECT_EQ(loaded->InitialTempo, 1);
  EXPECT_EQ(loaded->FormatDescription, "(Old HSC format)   ");
  EXPECT_EQ(loaded->InstrumentTable[127][4], 0);
  EXPECT_EQ(loaded->InstrumentTable[127][11], 5);
  EXPECT_EQ(loaded->Patterns[0][0], 0x80) << "the spare byte is not part of pattern 0";

  // Saving it makes it the new variant, in memory and in the file.
  loaded->SongTitle = "";
  // An empty title is still written in full: instruments 125 and 126 turn into 24 blanks and the
  // broken marker is made whole.
  const Bytes resaved = Written(*loaded);
  EXPECT_EQ(resaved[12 * 127 + 4], 255);
  EXPECT_EQ(Bytes(loaded->InstrumentTable[125].begin(), loaded->InstrumentTable[125].end()),
            Bytes(12, ' '));
}

TEST(HscFile, AShortFileReadsItsMissingBytesAsZero) {
  auto s = SampleSong();
  s->OrderList.fill(4);
  const Bytes full = Written(*s);
  // The lengths cut the file at different parts: nothing at all, inside instrument 8, after order
  // position 3, and in the middle of pattern 0.
  for (size_t length : {size_t{0}, size_t{100}, size_t{1540}, kPattern0 + 600}) {
    // The target starts out full of sample data, so a zero in a place SampleSong fills was put
    // there by the reader.
    auto loaded = SampleSong();
    song::ReadSongFile(*loaded, std::span<const uint8_t>(full.data(), length));
    // The marker ends at byte 1535. A shorter file has zeros in it and therefore passes for the
    // old variant.
    const bool has_instruments = length >= 1536;
    EXPECT_EQ(loaded->FormatDescription,
              has_instruments ? "(New HSC format)   " : "(Old HSC format)   ")
        << length;
    EXPECT_EQ(loaded->InitialTempo, has_instruments ? 5 : 1) << length;
    EXPECT_EQ(loaded->OrderList[49], length > 1585 ? 4 : 0) << length;
    EXPECT_EQ(loaded->OrderList[3], length > 1539 ? 4 : 0)
        << "order bytes missing at the end read as 0";
    EXPECT_EQ(loaded->InstrumentTable[1][0], length > 12 ? 1 : 0) << length;
    EXPECT_EQ(loaded->Patterns[0][599], length > kPattern0 + 599 ? full[kPattern0 + 599] : 0)
        << length;
    EXPECT_EQ(loaded->Patterns[0][600], 0) << length;
    EXPECT_EQ(loaded->Patterns[49], song::Pattern{}) << length;
  }
}

}  // namespace
}  // namespace wavelorn::testing
