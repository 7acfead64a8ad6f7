// `wavelorn render` as a user runs it: song files in, WAV, VGM and DRO files out, and
// clear failures for files that cannot be read or written.

#include "tracker/sound/render/render_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/host_files.h"
#include "song/hsc_file.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"
#include "tests/support/song_cells.h"

namespace wavelorn::testing {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// An HSC file of one pattern with one held note, written as the tracker writes songs.
void WriteSong(const TempDir& dir, const std::string& name) {
  auto song = std::make_unique<song::Song>();
  song->InstrumentTable[0] = {0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
  song->OrderList[0] = 0;
  song->OrderList[1] = 255;
  testing::SetCell(*song, 0, 0, 0, 37);
  song->SongTitle = "Render Me";
  platform::HostFileSystem files;
  std::unique_ptr<platform::FileWriter> writer;
  ASSERT_EQ(files.CreateWriter(dir.Dos(name), writer), 0);
  ASSERT_EQ(song::WriteSongFile(*song, *writer, [] {}), 0);
  ASSERT_EQ(writer->Commit(), 0);
}

struct Outcome {
  int code = 0;
  std::string errors;
};

Outcome Render(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome run;
  run.code = sound::RenderCommandLine(args, out, err);
  run.errors = err.str();
  return run;
}

TEST(RenderCommand, AnHscSongBecomesWavVgmAndDro) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  const Outcome run =
      Render({dir.File("song.hsc"), "-o", dir.File("out.wav"), "--vgm", dir.File("out.vgm"),
              "--dro", dir.File("out.dro"), "--rate", "44100"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const auto wav = ReadBytes(dir.File("out.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(U32(wav, 24), 44100u);
  // Once through 64 rows at tempo 1: 128 timer ticks.
  const double seconds = double(U32(wav, 40)) / 2 / 44100;
  EXPECT_NEAR(seconds, 128 * 65536.0 / 1193182.0, 0.06);
  int peak = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(int(int16_t(wav[i] | (wav[i + 1] << 8)))));
  EXPECT_GT(peak, 1000) << "not silent";

  const auto vgm = ReadBytes(dir.File("out.vgm"));
  ASSERT_GT(vgm.size(), 0x80u);
  EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
  EXPECT_EQ(U32(vgm, 0x50), 3579545u);
  EXPECT_NE(U32(vgm, 0x1C), 0u) << "loops at the wrap";
  const auto dro = ReadBytes(dir.File("out.dro"));
  EXPECT_EQ(std::string(dro.begin(), dro.begin() + 8), "DBRAWOPL");
}

TEST(RenderCommand, ADfmSongIsConvertedOnTheWay) {
  TempDir dir;
  DfmBuilder dfm;
  dfm.title = "DFM TUNE";
  dfm.instruments[0] = {0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0};
  dfm.order.fill(0x80);
  dfm.order[0] = 0;
  DfmBuilder::Record record;
  record.number = 0;
  record.cells[0] = {0x41, 0};  // a note in octave 4 on channel 0
  dfm.records.push_back(record);
  {
    std::ofstream out(dir.File("tune.dfm"), std::ios::binary);
    const auto bytes = dfm.Build();
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const Outcome run = Render({dir.File("tune.dfm"), "-o", dir.File("tune.wav"), "--seconds", "1"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const auto wav = ReadBytes(dir.File("tune.wav"));
  EXPECT_NEAR(U32(wav, 40), 48000.0 * 2, 4) << "one second at 48000 Hz";
}

TEST(RenderCommand, FailuresSayWhatAndExitNonZero) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {{dir.File("missing.hsc"), "-o", dir.File("x.wav")}, 1, "cannot read"},
      {{dir.File("song.hsc"), "-o", dir.File("no/such/dir/x.wav")}, 1, "cannot write"},
      {{dir.File("song.hsc")}, 2, "usage"},
      {{dir.File("song.hsc"), "-o", dir.File("x.wav"), "--rate", "fast"}, 2, "--rate"},
      {{dir.File("song.hsc"), "-o", dir.File("x.wav"), "--seconds", "-1"}, 2, "--seconds"},
      {{dir.File("song.hsc"), "-o", dir.File("x.wav"), "--loud"}, 2, "unknown option"},
  };
  for (const Case& c : cases) {
    const Outcome run = Render(c.args);
    EXPECT_EQ(run.code, c.code) << c.says;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  }
}

}  // namespace
}  // namespace wavelorn::testing
