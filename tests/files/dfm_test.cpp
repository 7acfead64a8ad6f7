// DFM songs converted: cells, effects, instruments, order list, tempo, title and the
// progress bar, the open cases (patterns past 49, parameters past 15, short files),
// and the converter program itself as the tracker runs it.

#include "converter/dfm.h"

#include <gtest/gtest.h>

#include "converter/progress_window.h"
#include "platform/host/host_processes.h"
#include "song/converter_link.h"
#include "song/hsc_file.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {
namespace {

using converter::ConvertCell;

// Converts in memory, without the converter program. When bars is given it receives the bar length
// at each progress call, in order, which also tells how many records were converted.
std::unique_ptr<song::Song> Converted(const Bytes& file, std::vector<int>* bars = nullptr) {
  auto s = std::make_unique<song::Song>();
  converter::ConvertDfm(file, *s, [&](int record, int records) {
    if (bars) bars->push_back(converter::BarLength(record, records));
  });
  return s;
}

// Bits 4-6 of the note byte are the octave and bits 0-3 the code; the note is 12 * octave + code -
// 1, so 0x23 gives 24 + 3 - 1 = 26. The top three bits of the effect byte choose the effect and
// the low five are its parameter: 0x47 is kind 2 with 7, which becomes 0xC7.
TEST(DfmConversion, CellsAndEffects) {
  struct Case {
    uint8_t note_byte;
    uint8_t effect_byte;
    int note;
    int effect;
  };
  // Several kinds depend on whether the cell has a note: 0xE0 gives 0xD0 beside a note and 0x01
  // without one. Setting an instrument without a note puts 128 in the note byte and leaves the
  // whole effect byte for the number, so 31 fits there uncut.
  const Case cases[] = {
      {0x23, 0, 26, 0},  // octave 2, code 3
      {0x0F, 0, 0, 0},   // code 15 counts as 0, and -1 as 0
      {0x3F, 0, 35, 0},
      {0x01, 0, 0, 0},
      {0x7E, 0, 97, 0},        // the highest the layout can say
      {0x80, 0x25, 128, 5},    // no note: the cell sets instrument 5
      {0xA3, 0x25, 26, 0x35},  // with a note: set instrument with it
      {0xA3, 0xE0, 26, 0xD0},
      {0x80, 0xE0, 0, 0x01},
      {0xA3, 0x47, 26, 0xC7},
      {0xA3, 0x83, 26, 0xF3},
      {0xA3, 0xC5, 26, 0xF5},  // tempo replaces volume
      {0xA3, 0xA5, 26, 0x35},  // instrument replaces tempo
      {0xA3, 0x0C, 26, 0x0C},
      {0xA3, 0x1F, 26, 0x1F},
      // Parameters above 15 stop at 15: volume 0xD0 would be the skip effect, tempo
      // 0x100 no byte at all.
      {0xA3, 0x5A, 26, 0xCF},
      {0xA3, 0x9F, 26, 0xFF},
      {0x80, 0x3F, 128, 31},
  };
  for (const Case& c : cases) {
    const auto [note, effect] = ConvertCell(c.note_byte, c.effect_byte);
    // The cast to int makes the bytes print as hex numbers; as uint8_t they would print as
    // characters.
    EXPECT_EQ(note, c.note) << std::hex << int(c.note_byte) << " " << int(c.effect_byte);
    EXPECT_EQ(effect, c.effect) << std::hex << int(c.note_byte) << " " << int(c.effect_byte);
  }
}

// Both sides of each step are tried. Tempo t starts at speed 6 * t - 1, so 10 still gives 1 and 11
// gives 2, and from 23 on the tempo stays at 4.
TEST(DfmConversion, TempoFromSpeed) {
  const std::pair<int, int> cases[] = {{0, 0},  {4, 0},  {5, 1},  {6, 1},  {10, 1}, {11, 2},
                                       {16, 2}, {17, 3}, {22, 3}, {23, 4}, {255, 4}};
  for (const auto& [speed, tempo] : cases)
    EXPECT_EQ(converter::TempoOfSpeed(speed), tempo) << speed;
}

TEST(DfmConversion, InstrumentsOrderTitleAndPatterns) {
  DfmBuilder dfm;
  dfm.title = "  MY SONG" + std::string(15, ' ');
  dfm.speed = 23;
  dfm.instruments[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  dfm.instruments[31] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  // Filled with a number that names no pattern, so that the entries set below stand out from the
  // rest.
  for (int p = 0; p < 128; ++p) dfm.order[p] = 200;
  dfm.order[0] = 2;
  dfm.order[1] = 49;
  dfm.order[2] = 55;  // names a pattern the tracker does not have
  dfm.order[3] = 0;
  dfm.order[4] = 128;
  dfm.order[99] = 7;
  // Cell 0 carries an effect byte: the next cell must still be read from the right place.
  dfm.records.push_back({60, {{0, {0x23, 0}}}});
  // Cell 575 is the last of a pattern, at bytes 1150 and 1151, so it comes out right only if the
  // reader kept its place through cells of one and of two bytes.
  dfm.records.push_back({2, {{0, {0xA3, 0x47}}, {1, {0x3F, 0}}, {575, {0x80, 0xE0}}}});
  std::vector<int> bars;
  auto s = Converted(dfm.Build(), &bars);

  // The first eight bytes are swapped in pairs, the last three are reversed, and the twelfth,
  // which a DFM instrument does not have, is 0.
  EXPECT_EQ(s->InstrumentTable[0], (song::Instrument{2, 1, 4, 3, 6, 5, 8, 7, 11, 10, 9, 0}));
  EXPECT_EQ(s->InstrumentTable[31],
            (song::Instrument{22, 21, 24, 23, 26, 25, 28, 27, 31, 30, 29, 0}));
  EXPECT_EQ(s->InstrumentTable[32], song::Instrument{});
  const std::vector<int> order(s->OrderList.begin(), s->OrderList.begin() + 6);
  EXPECT_EQ(order, (std::vector<int>{2, 49, 255, 0, 255, 255}))
      << "past pattern 49 ends the sequence";
  // Positions behind an end marker are converted too, not cut off at the first 255.
  EXPECT_EQ(s->OrderList[99], 7);
  // Blanks are removed at both ends, while the one inside the title stays.
  EXPECT_EQ(s->SongTitle, "MY SONG");
  EXPECT_EQ(s->InitialTempo, 4);
  const song::Pattern& pattern = s->Patterns[2];
  EXPECT_EQ(std::vector<int>(pattern.begin(), pattern.begin() + 4),
            (std::vector<int>{26, 0xC7, 35, 0}));
  EXPECT_EQ(pattern[1150], 0);
  EXPECT_EQ(pattern[1151], 0x01);
  for (int k = 0; k < 50; ++k) {
    if (k == 2) continue;
    EXPECT_EQ(s->Patterns[k], song::Pattern{}) << "the record for pattern 60 is dropped, " << k;
  }
  EXPECT_EQ(bars, (std::vector<int>{12, 25})) << "12.5 rounds to the even neighbour";

  // Writing pads the title to 24 again. Offset 1500 is 125 * 12, so the title lies in the slots of
  // instruments 125 and 126, and the tempo is the last byte of slot 127.
  MemoryWriter out;
  ASSERT_EQ(song::WriteSongFile(*s, out, nullptr), 0);
  const std::string title = "MY SONG" + std::string(17, ' ');
  EXPECT_EQ(Bytes(out.bytes.begin() + 1500, out.bytes.begin() + 1524),
            Bytes(title.begin(), title.end()));
  EXPECT_EQ(out.bytes[1535], 4);
}

TEST(DfmConversion, TheBarGrowsWithTheRecords) {
  DfmBuilder dfm;
  // Default records all have number 0 and blank cells; the progress counts records, not different
  // patterns. Of a full length of 25, one third is 8.33 and two thirds are 16.67, hence 8 and 17.
  dfm.records.resize(3);
  std::vector<int> bars;
  Converted(dfm.Build(), &bars);
  EXPECT_EQ(bars, (std::vector<int>{8, 17, 25}));
}

TEST(DfmConversion, AShortFileKeepsWhatItHolds) {
  DfmBuilder dfm;
  dfm.instruments[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  dfm.count = 5;  // says five records, holds two, the second cut short
  dfm.records.push_back({0, {{0, {0x23, 0}}}});
  dfm.records.push_back({1, {{0, {0x24, 0}}, {300, {0x25, 0}}}});
  Bytes file = dfm.Build();
  // The second record is 577 bytes, its number and 576 cells of one byte. Without the last 100 it
  // still holds cells 0 to 475, so cell 300, at byte 600 of the pattern, survives.
  file.resize(file.size() - 100);
  std::vector<int> bars;
  auto s = Converted(file, &bars);
  EXPECT_EQ(bars.size(), 2u) << "records that start beyond the end are not there";
  EXPECT_EQ(s->Patterns[0][0], 26) << "and do not wipe pattern 0";
  EXPECT_EQ(s->Patterns[1][0], 27);
  EXPECT_EQ(s->Patterns[1][600], 28) << "a record cut short keeps the cells it has";

  // The file ends before the title, so title, speed, instruments and order list are all missing.
  auto empty = Converted({'D', 'F', 'M', 26});
  EXPECT_EQ(empty->InstrumentTable[0], song::Instrument{});
  EXPECT_EQ(empty->OrderList[0], 0);
  EXPECT_EQ(empty->InitialTempo, 0);
  EXPECT_EQ(empty->SongTitle, std::string(24, '\0'))
      << "missing bytes read as 0, and 0 is no blank";
}

struct ConverterRun {
  int status = 0;
  std::vector<std::string> lines;
};

// Runs the built converter as a separate process, with the scratch directory as the place where
// its output file appears. Lines are copied into strings as they arrive, because the view is
// handed over just for the callback.
ConverterRun RunConverterProgram(const TempDir& dir, const std::vector<std::string>& arguments) {
  platform::HostProcesses processes(WAVELORN_BUILD_DIR, dir.path());
  ConverterRun run;
  run.status = processes.RunSibling("dfmconv", arguments,
                                    [&](std::string_view line) { run.lines.emplace_back(line); });
  return run;
}

// The marker is a # as the very first character of the argument. A plain name, leading blanks or a
// # further on are all refused with the same line.
TEST(ConverterProgram, RefusesToWorkWithoutTheMarker) {
  TempDir dir;
  dir.Write("song.dfm", DfmBuilder().Build());
  for (const auto& arguments :
       {std::vector<std::string>{}, {"song.dfm"}, {"  song.dfm"}, {"x#song.dfm"}}) {
    const ConverterRun run = RunConverterProgram(dir, arguments);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.lines, std::vector<std::string>{"This program is only used by Wavelorn 2.0"});
  }
  EXPECT_FALSE(dir.Has("WAVELORN.HSC")) << "nothing read or written";
}

TEST(ConverterProgram, WritesTheScratchFileAndReportsItsWindow) {
  TempDir dir;
  DfmBuilder dfm;
  dfm.title = "Lower Case Title";
  dfm.records.resize(2);
  dfm.records[1].number = 1;
  dfm.records[1].cells[4] = {0x23, 0};
  dir.Write("Tune.Dfm", dfm.Build());
  // This file has another title and no records, so opening it by mistake would give a different
  // result and fail the comparison below.
  dir.Write("TUNE.DFM", DfmBuilder().Build());  // the upper-cased name is another file

  const ConverterRun run = RunConverterProgram(dir, {"#" + dir.Dos("Tune.Dfm")});
  ASSERT_EQ(run.status, 0);
  // The same bytes converted in this process give the expected file, so the test covers the
  // program around the conversion: argument, reading and writing.
  auto expected = Converted(dfm.Build());
  MemoryWriter out;
  song::WriteSongFile(*expected, out, nullptr);
  EXPECT_EQ(dir.Read("WAVELORN.HSC"), out.bytes);

  // The order is part of the agreement with the tracker: first the window, then the bar once for
  // each record.
  std::vector<std::string> expected_lines = converter::ProgressWindow();
  for (int c = 1; c <= 2; ++c)
    for (const std::string& line : converter::ProgressBar(c, 2)) expected_lines.push_back(line);
  EXPECT_EQ(run.lines, expected_lines);
  for (const std::string& line : run.lines) EXPECT_TRUE(song::ParseScreenLine(line)) << line;

  EXPECT_NE(RunConverterProgram(dir, {"#missing.dfm"}).status, 0)
      << "a file it cannot read is a failure";
}

// Rows run from 1 to 50 and columns from 1 to 80, text is pairs of hex digits, and colours stay
// below 32 and 8. Missing or extra words make a line invalid as well.
TEST(ConverterLink, ScreenLinesReachingOutsideTheScreenAreIgnored) {
  for (const char* line : {"print 0 1 41", "print 51 1 41", "print 1 81 41", "print 1 1 4",
                           "print 1 1 4G", "colours 32 0", "colours 1 8", "colours -1 0",
                           "print 1 1", "hide-cursor x", "", "colours 1 1 1", "rm -rf /"})
    EXPECT_FALSE(song::ParseScreenLine(line)) << line;
  // The last cell of the screen is still a valid start, even for a text of two characters.
  const auto print = song::ParseScreenLine("print 50 80 41DB");
  ASSERT_TRUE(print);
  EXPECT_EQ(print->text, "A\xDB");
  EXPECT_EQ(print->row, 50);
  EXPECT_EQ(print->column, 80);
}

}  // namespace
}  // namespace wavelorn::testing
