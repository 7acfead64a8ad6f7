// The offline renderer and the capture files, on a small song made here.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/clock.h"
#include "tests/support/song_cells.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"

namespace wavelorn::sound {
namespace {

// Reads four bytes, lowest first, so 78 56 34 12 gives 0x12345678. The top byte is widened to
// unsigned before its shift, since a byte of 0x80 or more moved up 24 places would not fit a
// signed int. The caller must leave at + 3 inside the vector; nothing checks it.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Two positions of pattern 0 at tempo 1, a sine-ish organ on channel 0.
std::unique_ptr<song::Song> TwoPositionSong() {
  auto s = std::make_unique<song::Song>();
  // The bytes follow the channel register map, carrier before modulator. The fourth, 0x3F, turns
  // the modulator down to its lowest level and the ninth, 0x01, adds the two operators, so the
  // carrier's sine is nearly all that is heard.
  s->InstrumentTable[0] = {0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
  s->OrderList[0] = 0;
  s->OrderList[1] = 0;
  // 255 ends the order list, so a pass is two plays of the 64-row pattern, 128 rows.
  s->OrderList[2] = 255;
  wavelorn::testing::SetCell(*s, 0, 0, 0, 37);   // C-4
  wavelorn::testing::SetCell(*s, 0, 32, 0, 44);  // G-4
  s->SongTitle = "Test Tune";
  s->InitialTempo = 1;
  return s;
}

// Root mean square of samples from up to but not including to. The squares are summed as doubles,
// because an integer sum of full-scale samples would soon overflow. An empty range divides 0 by 0,
// and the NaN fails every EXPECT_GT made on it.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(to - from));
}

TEST(OfflineRenderer, PlaysOnceThroughAndStopsAtTheWrap) {
  const auto song = TwoPositionSong();
  const RenderResult a = RenderSong(*song, {});
  ASSERT_TRUE(a.wrapped);
  EXPECT_EQ(a.rows_played, 128);
  // Tempo 1 plays a row every second timer tick.
  const double expected_s = 128 * 2 * 65536.0 / 1193182.0;
  // 256 ticks last about 14.06 s. The first row waits for the first tick, which puts the wrap on
  // tick 257, so the tolerance is a little more than the 0.055 s of one tick.
  EXPECT_NEAR(double(a.chip_samples.size()) / opl2::kSampleRateHz, expected_s, 0.06);
  EXPECT_GT(Rms(a.chip_samples, 2000, 20000), 500) << "the note sounds";
  const RenderResult b = RenderSong(*song, {});
  EXPECT_EQ(a.chip_samples, b.chip_samples) << "the same samples on every run";
  // Asserted first, because loop_write_index is used below as an index into the writes.
  ASSERT_TRUE(a.log.has_loop);
  // The loop starts at the first row's key-on, after the reset and instrument loads.
  EXPECT_EQ(a.log.writes[a.log.loop_write_index].reg, 0xB0);
  EXPECT_EQ(a.log.writes.front().reg, 0x00) << "the run begins with the chip reset";
}

TEST(OfflineRenderer, FixedLengthRunsAndNeverEndingSongs) {
  auto song = TwoPositionSong();
  RenderOptions seconds;
  // With the wrap ignored, the time limit alone ends the run. At 1.5 s it falls well inside the 14
  // s pass, and the length must be exact, rounded up to a whole sample.
  seconds.stop_at_wrap = false;
  seconds.max_seconds = 1.5;
  const RenderResult fixed = RenderSong(*song, seconds);
  EXPECT_EQ(fixed.chip_samples.size(), size_t(std::ceil(1.5 * opl2::kSampleRateHz)));
  EXPECT_FALSE(fixed.log.has_loop);

  // This overwrites the 255 in entry 2 as well. A pass is now 100 * 64 rows of two ticks, about
  // 703 s, so the 2 s limit ends the run long before the wrap.
  for (int p = 0; p < 100; ++p) song->OrderList[p] = 0;  // no end marker: wraps at 100
  RenderOptions capped;
  capped.max_seconds = 2.0;
  const RenderResult never = RenderSong(*song, capped);
  EXPECT_FALSE(never.wrapped);
  EXPECT_EQ(never.chip_samples.size(), size_t(std::ceil(2.0 * opl2::kSampleRateHz)));
}

TEST(OfflineRenderer, ResamplesToTheAskedRate) {
  const auto song = TwoPositionSong();
  const RenderResult r = RenderSong(*song, {});
  const auto pcm = ResampleFromChip(r.chip_samples, 48000);
  EXPECT_NEAR(double(pcm.size()), double(r.chip_samples.size()) * 48000 / opl2::kSampleRateHz, 1.0);
  // The level is checked as well as the length, since a resampler giving silence of the right size
  // would pass the line above.
  EXPECT_GT(Rms(pcm, 2000, 20000), 500);
}

// PC timer ticks in a stretch of chip samples.
double Ticks(uint64_t chip_samples) {
  // The result keeps its fraction, so that a caller can tell a whole tick of error from the
  // rounding of samples.
  return double(chip_samples) / opl2::kSampleRateHz * platform::kTimerTicksPerSecond;
}

TEST(OfflineRenderer, InitialTempoSixteenPlaysARowOnEveryTick) {
  // The table's last entry is 0; only tempos outside it are clamped, to its ends.
  struct Case {
    int16_t initial_tempo;
    int ticks_per_row;
  };
  // Ticks per row do not simply follow the tempo: 15 gives fifteen and 1 gives two, while 16 and
  // the values outside the table give one.
  const Case cases[] = {{16, 1}, {17, 1}, {0, 1}, {-1, 1}, {15, 15}, {1, 2}};
  for (const Case& c : cases) {
    auto song = TwoPositionSong();
    song->InitialTempo = c.initial_tempo;
    const RenderPlan plan = PlanRender(*song, {});
    ASSERT_TRUE(plan.wrapped) << c.initial_tempo;
    // The first row plays on the first tick, the wrap 128 rows later.
    EXPECT_NEAR(Ticks(plan.once_through_samples), 1 + 128 * c.ticks_per_row, 0.5)
        << "initial tempo " << c.initial_tempo;
  }
}

// Every write of a run of the engine, to a given chip sample.
std::vector<TimedWrite> EngineWrites(const song::Song& song, uint64_t end_sample) {
  struct Collect : EngineObserver {
    void Write(const TimedWrite& write) override { writes.push_back(write); }
    std::vector<TimedWrite> writes;
  } collect;
  // The engine runs on to end_sample through any wraps on the way, which makes its writes the
  // reference for a looped VGM.
  PlayEngine(song, end_sample, collect);
  return collect.writes;
}

// A player looping the VGM's writes (from its loop point to its end, over and over) makes
// the tracker's writes of the same stretch: checked over one more round of the loop.
void ExpectTheLoopPlaysAsTheTracker(const song::Song& song, const RegisterLog& vgm) {
  ASSERT_TRUE(vgm.has_loop);
  const uint64_t body = vgm.total_chip_samples - vgm.loop_chip_sample;
  std::vector<TimedWrite> looped = vgm.writes;
  for (size_t i = vgm.loop_write_index; i < vgm.writes.size(); ++i) {
    TimedWrite again = vgm.writes[i];
    again.chip_sample += body;
    looped.push_back(again);
  }
  const auto tracker = EngineWrites(song, vgm.total_chip_samples + body);
  ASSERT_EQ(looped.size(), tracker.size());
  for (size_t i = 0; i < tracker.size(); ++i) {
    ASSERT_EQ(looped[i].reg, tracker[i].reg) << i;
    ASSERT_EQ(looped[i].value, tracker[i].value) << i;
    // Ticks fall on the timer's grid, which is no whole number of chip samples.
    ASSERT_NEAR(double(looped[i].chip_sample), double(tracker[i].chip_sample), 1.0) << i;
  }
}

TEST(OfflineRenderer, TheVgmLoopsWhereThePassesStartAlike) {
  struct Case {
    const char* what;
    std::function<void(song::Song&)> change;
    bool loops_at_first_row;
  };
  const Case cases[] = {
      {"nothing carries over the wrap", [](song::Song&) {}, true},
      {"a tempo set at the end carries over",
       [](song::Song& s) { wavelorn::testing::SetCell(s, 0, 63, 4, 0, 0xF5); }, false},
      {"an instrument loaded at the end stays in its channel",
       [](song::Song& s) {
         s.InstrumentTable[3] = {0x21, 0x21, 0x10, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
         wavelorn::testing::SetCell(s, 0, 63, 0, song::kSetInstrumentNote, 3);
       },
       false},
      {"the first row sets its own tempo",
       [](song::Song& s) {
         wavelorn::testing::SetCell(s, 0, 0, 2, 0, 0xF3);
         wavelorn::testing::SetCell(s, 0, 63, 4, 0, 0xF5);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto song = TwoPositionSong();
    c.change(*song);
    const RenderResult r = RenderSong(*song, {});
    const RegisterLog& once = r.log;
    const RegisterLog& vgm = r.vgm_log;
    ASSERT_TRUE(r.wrapped);
    ASSERT_TRUE(vgm.has_loop);
    ASSERT_LE(once.writes.size(), vgm.writes.size());
    EXPECT_TRUE(std::equal(once.writes.begin(), once.writes.end(), vgm.writes.begin(),
                           [](const TimedWrite& a, const TimedWrite& b) {
                             return a.chip_sample == b.chip_sample && a.reg == b.reg &&
                                    a.value == b.value;
                           }))
        << "the VGM begins as once through";
    EXPECT_EQ(once.has_loop, c.loops_at_first_row);
    if (c.loops_at_first_row) {
      EXPECT_EQ(vgm.total_chip_samples, once.total_chip_samples);
      EXPECT_EQ(vgm.loop_write_index, once.loop_write_index);
      continue;
    }
    // The loop is the second pass, and the VGM ends where the third would begin.
    EXPECT_EQ(vgm.loop_chip_sample, once.total_chip_samples);
    EXPECT_EQ(vgm.loop_write_index, once.writes.size());
    EXPECT_GT(vgm.total_chip_samples, once.total_chip_samples);
    ExpectTheLoopPlaysAsTheTracker(*song, vgm);
  }
}

// Regression: the loop search stopped at the once-through cap of 10 minutes, so a song of
// almost 9 minutes whose second pass runs at another tempo got no loop, although its
// third pass, some 12 minutes in, starts as its second did.
TEST(OfflineRenderer, ALongSongLoopsAtItsSecondPassPastTheOnceThroughCap) {
  auto song = std::make_unique<song::Song>();
  song->InstrumentTable[0] = {0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
  // Ten positions at the slowest tempo, the last one setting a faster tempo at its end
  // that the next pass keeps from its first row on.
  for (int p = 0; p < 9; ++p) song->OrderList[p] = 0;
  song->OrderList[9] = 1;
  song->OrderList[10] = song::kEndOfSequence;
  for (int pattern : {0, 1}) wavelorn::testing::SetCell(*song, pattern, 0, 0, 37);
  wavelorn::testing::SetCell(*song, 1, 63, 4, 0, 0xF5);
  song->InitialTempo = 15;

  const RenderPlan plan = PlanRender(*song, {});
  ASSERT_TRUE(plan.wrapped);
  const double once_s = double(plan.once_through_samples) / opl2::kSampleRateHz;
  EXPECT_GT(once_s, 8 * 60);
  EXPECT_LT(once_s, 10 * 60);
  EXPECT_FALSE(plan.loop_not_found);
  ASSERT_TRUE(plan.loop.has_loop);
  EXPECT_EQ(plan.loop.chip_sample, plan.once_through_samples) << "at the second pass";
  EXPECT_EQ(plan.loop.write_index, plan.once_through_writes);
  EXPECT_GT(plan.vgm_samples, ChipSamplesFor(RenderOptions{}.max_seconds))
      << "the third pass starts past the once-through cap";

  RegisterLog vgm;
  vgm.writes = EngineWrites(*song, plan.vgm_samples);
  vgm.total_chip_samples = plan.vgm_samples;
  vgm.has_loop = true;
  vgm.loop_chip_sample = plan.loop.chip_sample;
  vgm.loop_write_index = plan.loop.write_index;
  ExpectTheLoopPlaysAsTheTracker(*song, vgm);
}

TEST(CaptureFiles, WavHeader) {
  const std::vector<int16_t> samples = {0, 1000, -1000, 32767};
  const auto wav = MakeWav(samples, 48000);
  // A 44-byte header and four samples of two bytes.
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF size leaves out the tag and the size field themselves, 8 bytes.
  EXPECT_EQ(U32(wav, 4), 44u + 8u - 8u);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U16(wav, 20), 1);  // PCM
  EXPECT_EQ(U16(wav, 22), 1);  // mono
  EXPECT_EQ(U32(wav, 24), 48000u);
  // Bytes per second: 48000 samples of two bytes on one channel.
  EXPECT_EQ(U32(wav, 28), 96000u);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(U32(wav, 40), 8u);
  // The second sample, two bytes past the header.
  EXPECT_EQ(static_cast<int16_t>(U16(wav, 46)), 1000);
}

TEST(CaptureFiles, VgmHeaderLoopAndFirstWrites) {
  const auto song = TwoPositionSong();
  const RenderResult r = RenderSong(*song, {});
  const auto vgm = MakeVgm(r.log, "Test Tune");
  EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
  // Offsets in a VGM header count from the field that holds them, hence the minus 4 here and the
  // field's own address added to 0x34, 0x1C and 0x14 below.
  EXPECT_EQ(U32(vgm, 0x04), vgm.size() - 4);
  EXPECT_EQ(U32(vgm, 0x08), 0x151u);
  EXPECT_EQ(U32(vgm, 0x50), 3579545u) << "YM3812 clock";
  const uint32_t data = 0x34 + U32(vgm, 0x34);
  EXPECT_EQ(data, 0x80u);
  const uint32_t total = U32(vgm, 0x18);
  // VGM time runs at 44100 samples a second whatever the chip's own rate is.
  EXPECT_NEAR(total, double(r.chip_samples.size()) * 44100 / opl2::kSampleRateHz, 2);
  // Walk the commands: every write of the run in order, waits adding up to the total.
  size_t at = data;
  size_t writes = 0;
  uint64_t waited = 0;
  size_t loop_at = 0x1C + U32(vgm, 0x1C);
  bool passed_loop = false;
  for (;;) {
    // Tested at the start of each command, so a loop offset pointing into the middle of one is
    // never met and the check after the walk fails.
    if (at == loop_at) passed_loop = true;
    const uint8_t command = vgm[at];
    if (command == 0x66) break;
    if (command == 0x5A) {
      ASSERT_LT(writes, r.log.writes.size());
      EXPECT_EQ(vgm[at + 1], r.log.writes[writes].reg);
      EXPECT_EQ(vgm[at + 2], r.log.writes[writes].value);
      // The loop point must lie at or before the write that opens the loop, or a player jumping
      // back would skip it.
      if (writes == r.log.loop_write_index) {
        EXPECT_TRUE(passed_loop);
      }
      ++writes;
      at += 3;
    } else if (command == 0x61) {
      waited += U16(vgm, at + 1);
      at += 3;
    } else if (command >= 0x70 && command <= 0x7F) {
      // The short waits hold their length in the command byte: 0x70 waits 1 sample and 0x7F waits
      // 16.
      waited += command - 0x6F;
      at += 1;
    } else {
      // FAIL leaves the test. Going on would repeat the same byte forever, as its length is
      // unknown.
      FAIL() << "unexpected command " << int(command);
    }
  }
  EXPECT_EQ(writes, r.log.writes.size());
  EXPECT_EQ(waited, total);
  EXPECT_TRUE(passed_loop);
  EXPECT_GT(U32(vgm, 0x20), 0u);
  // The tag: "Gd3 ", version 1.00, and the title first, in UTF-16.
  const uint32_t gd3 = 0x14 + U32(vgm, 0x14);
  EXPECT_EQ(std::string(vgm.begin() + gd3, vgm.begin() + gd3 + 4), "Gd3 ");
  EXPECT_EQ(U32(vgm, gd3 + 4), 0x100u);
  // The text starts after the tag, the version and the length, four bytes each. Its characters
  // take two bytes, so the second one is at 14.
  EXPECT_EQ(U16(vgm, gd3 + 12), 'T');
  EXPECT_EQ(U16(vgm, gd3 + 14), 'e');
}

TEST(CaptureFiles, DroHeaderAndTheFirstRow) {
  const auto song = TwoPositionSong();
  const RenderResult r = RenderSong(*song, {});
  const auto dro = MakeDro(r.log);
  EXPECT_EQ(std::string(dro.begin(), dro.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(U16(dro, 8), 2);
  EXPECT_EQ(U16(dro, 10), 0);
  const uint32_t pairs = U32(dro, 12);
  const uint32_t length_ms = U32(dro, 16);
  EXPECT_NEAR(length_ms, 1000.0 * double(r.chip_samples.size()) / opl2::kSampleRateHz, 1.5);
  EXPECT_EQ(dro[20], 0) << "OPL2";
  const uint8_t short_delay = dro[23];
  const uint8_t long_delay = dro[24];
  const uint8_t table_size = dro[25];
  // A register is named by its place in this table, and the top bit of that byte selects a second
  // chip, so one chip has at most 7 bits to use.
  ASSERT_LE(table_size, 127);
  const size_t data = 26 + table_size;
  EXPECT_EQ(dro.size(), data + 2 * pairs);
  // Decode: the first key-on of channel 0 is C-4 (0xA0 = 107, 0xB0 = 45).
  std::vector<std::pair<int, int>> decoded;
  uint64_t ms = 0;
  for (size_t i = data; i < dro.size(); i += 2) {
    // The delay codes share the first byte with the table indexes and must be ruled out before the
    // lookup. Both count from one: a long delay of 0 and a short one of 43 make 256 + 44 = 300 ms.
    if (dro[i] == short_delay) {
      ms += dro[i + 1] + 1u;
    } else if (dro[i] == long_delay) {
      ms += (dro[i + 1] + 1u) * 256u;
    } else {
      ASSERT_LT(dro[i], table_size);
      decoded.emplace_back(dro[26 + dro[i]], dro[i + 1]);
    }
  }
  EXPECT_EQ(ms, length_ms);
  // 45 is 0x2D: the key-on bit 0x20, block 3, and 1 as the upper bits of the frequency number.
  // With 107 from 0xA0 that number is 256 + 107 = 363.
  const auto key_on = std::find(decoded.begin(), decoded.end(), std::make_pair(0xB0, 45));
  ASSERT_NE(key_on, decoded.end());
  // The low frequency byte has to be the register write just before the key-on. Delays are not
  // kept in decoded, so one between the two would not show here.
  EXPECT_EQ(*(key_on - 1), std::make_pair(0xA0, 107));
  EXPECT_EQ(std::count(decoded.begin(), decoded.end(), std::make_pair(0xB0, 45)), 2)
      << "once per position";
}

}  // namespace
}  // namespace wavelorn::sound
