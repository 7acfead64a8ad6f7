// `wavelorn render` as a user runs it: song files in, WAV, VGM and DRO files out, and
// clear failures for files that cannot be read or written.

#include "tracker/sound/render/render_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/host_files.h"
#include "song/hsc_file.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"
#include "tests/render/file_size_limit.h"
#include "tests/support/song_cells.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"

namespace wavelorn::testing {
namespace {

// A file that is missing or cannot be opened gives an empty vector, not an error, so the tests
// check the exit code or the size before they index into the result.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, as WAV and VGM headers store their numbers: the bytes 44 AC 00 00 give 0xAC44,
// which is 44100. There is no bounds check, so the caller must know that at + 3 lies inside the
// vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Only the top byte needs the cast: a byte of 0x80 or more shifted by 24 would not fit the
  // signed int it is promoted to.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One pattern with one held note.
std::unique_ptr<song::Song> OneNoteSong() {
  auto song = std::make_unique<song::Song>();
  song->InstrumentTable[0] = {0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, 0x0F, 0x0F, 0x01, 0, 0, 0};
  song->OrderList[0] = 0;
  // 255 ends the order list, so the song wraps back to its first position after pattern 0.
  song->OrderList[1] = 255;
  testing::SetCell(*song, 0, 0, 0, 37);
  song->SongTitle = "Render Me";
  // At tempo 1 a row lasts two timer ticks, so the pattern's 64 rows take 128. The length expected
  // in the first test rests on this value.
  song->InitialTempo = 1;
  return song;
}

// A song file written as the tracker writes songs.
void WriteSong(const TempDir& dir, const std::string& name, song::Song& song) {
  WriteSongIn(dir, name, song);
}

// For tests that need a readable song but do not care what it plays.
void WriteSong(const TempDir& dir, const std::string& name) {
  WriteSong(dir, name, *OneNoteSong());
}

// The two streams are kept apart so that a test can ask for help without errors, or for a refusal
// without output.
struct Outcome {
  int code = 0;
  std::string output;
  std::string errors;
};

Outcome Render(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome run;
  // The command runs inside the test process, not through a shell: arguments arrive exactly as
  // listed, empty ones included, and a limit set on this process also holds for the files the
  // command writes.
  run.code = sound::RenderCommandLine(args, out, err);
  run.output = out.str();
  run.errors = err.str();
  return run;
}

// Byte 40 holds the size of the sample data when the header is the plain 44 bytes, and a mono
// 16-bit frame takes two bytes: a size of 288000 means 144000 frames. The vector must hold at
// least that header.
uint32_t WavFrames(const std::vector<uint8_t>& wav) { return U32(wav, 40) / 2; }

TEST(RenderCommand, AnHscSongBecomesWavVgmAndDro) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  const Outcome run =
      Render({dir.File("song.hsc"), "-o", dir.File("out.wav"), "--vgm", dir.File("out.vgm"),
              "--dro", dir.File("out.dro"), "--rate", "44100"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const auto wav = ReadBytes(dir.File("out.wav"));
  // An assertion and not an expectation, because the reads below index into the header without
  // checking.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(U32(wav, 24), 44100u);
  // Once through 64 rows at tempo 1: 128 timer ticks.
  const double seconds = double(U32(wav, 40)) / 2 / 44100;
  // One tick of the PC timer at its largest divisor is 65536 / 1193182 s, about 54.9 ms, so 128
  // ticks are about 7.03 s. The tolerance is just over one tick.
  EXPECT_NEAR(seconds, 128 * 65536.0 / 1193182.0, 0.06);
  int peak = 0;
  // Samples start after the 44-byte header, low byte first. The cast to int16_t restores the sign,
  // and the widening to int lets abs take even -32768.
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(int(int16_t(wav[i] | (wav[i + 1] << 8)))));
  EXPECT_GT(peak, 1000) << "not silent";

  const auto vgm = ReadBytes(dir.File("out.vgm"));
  // Makes sure that the header fields at 0x1C and 0x50 can be read.
  ASSERT_GT(vgm.size(), 0x80u);
  EXPECT_EQ(std::string(vgm.begin(), vgm.begin() + 4), "Vgm ");
  // The header's YM3812 clock in Hz; a player takes the chip as absent when this is 0.
  EXPECT_EQ(U32(vgm, 0x50), 3579545u);
  // The loop offset; 0 would mean that the file does not loop.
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
    // The stream lives in its own block so that it is flushed and closed before the render opens
    // the file.
    std::ofstream out(dir.File("tune.dfm"), std::ios::binary);
    const auto bytes = dfm.Build();
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const Outcome run = Render({dir.File("tune.dfm"), "-o", dir.File("tune.wav"), "--seconds", "1"});
  ASSERT_EQ(run.code, 0) << run.errors;
  const auto wav = ReadBytes(dir.File("tune.wav"));
  // Without --rate the render runs at 48000 Hz, so a second is 96000 bytes of 16-bit mono; the
  // tolerance of 4 bytes is two frames.
  EXPECT_NEAR(U32(wav, 40), 48000.0 * 2, 4) << "one second at 48000 Hz";
}

// The first text of a VGM's tag (the title), from UTF-16 to code points.
std::u32string VgmTitle(const std::vector<uint8_t>& vgm) {
  // The offset stored at 0x14 counts from that field itself, so 0x14 is added to get a position in
  // the file.
  const size_t tag = 0x14 + U32(vgm, 0x14);
  std::u32string title;
  // The texts follow 12 bytes of tag header: the mark, the version and the length, four bytes
  // each. The title is the first text and ends at a zero unit. Surrogate pairs are not joined,
  // which is enough for the characters of code page 437.
  for (size_t at = tag + 12; at + 1 < vgm.size(); at += 2) {
    const char32_t unit = vgm[at] | (vgm[at + 1] << 8);
    if (unit == 0) break;
    title += unit;
  }
  return title;
}

// Regression: the title went into the tag as Latin-1, so that code page 437's é came out
// as a control code and its ß as á.
TEST(RenderCommand, TheVgmTagHoldsTheTitleAsTheScreenShowsIt) {
  TempDir dir;
  DfmBuilder dfm;
  // In code page 437 0x82 is é and 0xE1 is ß. The codes 0x07, 0x1B and 0x7F must vanish, while the
  // printable "[2J" after the escape stays. The literal is split because the "e" would otherwise
  // be read as another hex digit of \x07.
  dfm.title =
      "Caf\x82 Stra\xE1\x07"
      "e \x1B[2J\x7F!";
  dfm.order.fill(0x80);
  dfm.order[0] = 0;
  dfm.records.push_back(DfmBuilder::Record{});
  dir.Write("tune.dfm", dfm.Build());
  const Outcome run = Render({dir.File("tune.dfm"), "-o", dir.File("tune.wav"), "--vgm",
                              dir.File("tune.vgm"), "--seconds", "0.1"});
  ASSERT_EQ(run.code, 0) << run.errors;
  EXPECT_EQ(VgmTitle(ReadBytes(dir.File("tune.vgm"))), U"Caf\u00E9 Stra\u00DFe [2J!")
      << "control codes are dropped";
}

TEST(RenderCommand, FailuresSayWhatAndExitNonZero) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  // Code 1 stands for a file that could not be read or written, code 2 for a command line that is
  // wrong in itself.
  const Case cases[] = {
      {{dir.File("missing.hsc"), "-o", dir.File("x.wav")}, 1, "cannot read"},
      {{dir.File("song.hsc"), "-o", dir.File("no/such/dir/x.wav")}, 1, "cannot write"},
      {{dir.File("song.hsc")}, 2, "-o OUT.wav is missing"},
      {{"-o", dir.File("x.wav")}, 2, "SONG is missing"},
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

// Help and the version are answered whatever else the line holds, wrong values included.
TEST(RenderCommand, HelpAndVersionComeBeforeEverythingElse) {
  const Outcome help = Render({"--help"});
  EXPECT_EQ(help.code, 0);
  // rfind from position 0 can match only at the very start, so this asks whether the output begins
  // with the text.
  EXPECT_EQ(help.output.rfind("usage: wavelorn render SONG [-o OUT.wav]", 0), 0u) << help.output;
  EXPECT_NE(help.output.find("--vgm OUT.vgm"), std::string::npos);
  EXPECT_NE(help.output.find("The VGM and the DRO stay exact"), std::string::npos);
  EXPECT_EQ(help.errors, "");
  // The help also wins where -o would take the next word as its file name, and over a --version
  // given before it.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"song.hsc", "-h"},
                                             {"--rate", "fast", "--help"},
                                             {"-o", "--help"},
                                             {"--gain", "99", "--version", "-h"},
                                             {"missing.hsc", "-o", "/no/such/x.wav", "--help"}}) {
    const Outcome run = Render(args);
    EXPECT_EQ(run.code, 0) << args[0];
    EXPECT_EQ(run.output, help.output) << args[0];
    EXPECT_EQ(run.errors, "");
  }
  const Outcome version = Render({"--seconds", "-1", "--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, "wavelorn " WAVELORN_VERSION "\n");
}

// Each refusal is one line saying why, and nothing is read or written.
TEST(RenderCommand, BadLinesAreRefusedWithOneLine) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  const std::string song = dir.File("song.hsc");
  const std::string wav = dir.File("out.wav");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Gains just outside the range stand here, and the edge itself is tried at the end. Options that
  // shape only the WAV are refused when no WAV is asked for. A word starting with a dash is
  // refused as a file name, so a forgotten name cannot swallow the option after it.
  const Case cases[] = {
      {{song, "-o", wav, "--gain", "40.5"}, "--gain wants a level from -40 to +40 dB"},
      {{song, "-o", wav, "--gain", "-41"}, "--gain wants a level from -40 to +40 dB"},
      {{song, "-o", wav, "--gain", "loud"}, "--gain wants a level"},
      {{song, "-o", wav, "--gain", ""}, "--gain wants a level"},
      {{song, "-o", wav, "--normalize", "--gain", "3"}, "give --gain or --normalize, not both"},
      {{song, "--vgm", dir.File("out.vgm"), "--no-tail"}, "--no-tail shapes the WAV files"},
      {{song, "--dro", dir.File("out.dro"), "--gain", "2"}, "--gain sets the level of the WAV"},
      {{song, "--vgm", dir.File("out.vgm"), "--normalize"}, "--normalize sets the level"},
      {{song, "-o", wav, "--all-stems"}, "--all-stems goes with --stems"},
      {{song, "-o", "--vgm", dir.File("out.vgm")}, "-o wants a file name, not --vgm"},
      {{song, "-o", wav, "--stems", "-x"}, "--stems wants a file name, not -x"},
      {{song, "-o", wav, "--dro", "-"}, "--dro wants a file name, not -"},
      {{song, "-o", wav, "--vgm", ""}, "--vgm wants a file name, not nothing"},
      {{"-song.hsc", "-o", wav}, "unknown option -song.hsc"},
  };
  for (const Case& c : cases) {
    const Outcome run = Render(c.args);
    EXPECT_EQ(run.code, 2) << c.says;
    EXPECT_EQ(run.errors.rfind("wavelorn render: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    // The reason alone, without the usage text after it.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  // This has to come before the render below, which does write out.wav.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.hsc"});
  const Outcome edge = Render({song, "-o", wav, "--gain", "-40", "--seconds", "0.1"});
  EXPECT_EQ(edge.code, 0) << edge.errors << ": -40 dB is in the range";
}

TEST(RenderCommand, SongsThatAreNoPlainFilesAreRefusedAtOnce) {
  TempDir dir;
  // Opening a pipe that nobody writes to would block, and /dev/zero has no end, so the kind of
  // file must be settled before any reading or this test would hang.
  ASSERT_EQ(mkfifo(dir.File("pipe.hsc").c_str(), 0644), 0);
  std::filesystem::create_directory(dir.File("folder.hsc"));
  for (const std::string& song :
       {dir.File("folder.hsc"), std::string("/dev/zero"), dir.File("pipe.hsc")}) {
    const Outcome run = Render({song, "-o", dir.File("out.wav")});
    EXPECT_EQ(run.code, 1) << song;
    EXPECT_NE(run.errors.find("cannot read " + song + ": not a plain file"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(dir.Has("out.wav"));
  }
}

// Every output of a render against the song and every other, the stems one by one,
// through links, `..` and hard links, before anything is written.
TEST(RenderCommand, NoOutputMayBeTheSongOrAnotherOutput) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  const auto original = ReadBytes(dir.File("song.hsc"));
  std::filesystem::create_directory(dir.File("stems"));
  std::filesystem::create_directory(dir.File("other"));
  ASSERT_EQ(symlink("song.hsc", dir.File("link.wav").c_str()), 0);
  // A hard link shares the file but not the path, so comparing resolved paths does not find it;
  // the files themselves have to be compared.
  ASSERT_EQ(link(dir.File("song.hsc").c_str(), dir.File("hard.dro").c_str()), 0);
  ASSERT_EQ(symlink("stems", dir.File("stems-link").c_str()), 0);
  // The target does not exist yet, so the clash with -o shows only when the link is followed to
  // the name it would create.
  ASSERT_EQ(symlink("made-by-the-render.wav", dir.File("dangling.vgm").c_str()), 0);
  dir.Write("stems/mix.wav", Bytes(100, 1));
  ASSERT_EQ(link(dir.File("stems/mix.wav").c_str(), dir.File("mix-too.wav").c_str()), 0);
  const std::string song = dir.File("song.hsc");
  const std::string wav = dir.File("a.wav");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The stems count as outputs under their own names in the directory, such as channel-1.wav and
  // mix.wav. The directory "new" is never made, so paths through it have to be compared without
  // its being there.
  const Case cases[] = {
      {{song, "-o", song}, "-o " + song + " is the song itself; name another file"},
      {{song, "-o", wav, "--vgm", song}, "--vgm " + song + " is the song itself"},
      {{song, "-o", dir.File("link.wav")}, "is the song itself"},
      {{song, "-o", wav, "--dro", dir.File("hard.dro")}, "is the song itself"},
      {{song, "-o", dir.File("./other/../song.hsc")}, "is the song itself"},
      {{song, "-o", wav, "--vgm", wav}, "-o " + wav + " and --vgm " + wav + " name the same file"},
      {{song, "-o", wav, "--dro", dir.File("other/../a.wav")}, "-o " + wav + " and --dro"},
      {{song, "--stems", song}, "--stems " + song + " is the song itself; name another directory"},
      {{song, "--stems", dir.File("stems"), "--vgm", dir.File("stems/channel-1.wav")},
       "--vgm " + dir.File("stems/channel-1.wav") + " and --stems " +
           dir.File("stems/channel-1.wav") + " name the same file"},
      {{song, "--stems", dir.File("stems"), "--dro", dir.File("stems-link/mix.wav")},
       "--dro " + dir.File("stems-link/mix.wav") + " and --stems " + dir.File("stems/mix.wav")},
      {{song, "--stems", dir.File("stems"), "-o", dir.File("mix-too.wav")}, "name the same file"},
      {{song, "--stems", dir.File("new"), "--vgm", dir.File("new/../new/channel-9.wav")},
       "name the same file"},
      {{song, "--stems", dir.File("new"), "-o", dir.File("new")}, "name the same file"},
      {{song, "--stems", dir.File("stems"), "-o", dir.File("other/../stems")},
       "name the same file"},
      {{song, "-o", dir.File("made-by-the-render.wav"), "--vgm", dir.File("dangling.vgm")},
       "name the same file"},
  };
  for (const Case& c : cases) {
    const Outcome run = Render(c.args);
    EXPECT_EQ(run.code, 2) << c.says;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  }
  // A stem of a song without rhythm mode is no drum: that name is free.
  const Outcome free = Render({song, "--stems", dir.File("stems"), "--vgm",
                               dir.File("stems/hi-hat.wav"), "--no-tail", "--all-stems"});
  EXPECT_EQ(free.code, 0) << free.errors;
  EXPECT_EQ(ReadBytes(song), original);
  // Refused lines named a.wav as a good output beside a bad one. Its absence shows that the checks
  // are over before the first file is made; the same goes for the directory below.
  EXPECT_FALSE(dir.Has("a.wav"));
  EXPECT_FALSE(dir.Has("new"));
  EXPECT_FALSE(dir.Has("made-by-the-render.wav"));
}

TEST(RenderCommand, AFullDiskKeepsTheOldOutputWhole) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  const Bytes old_wav(1000, 0x55);
  dir.Write("out.wav", old_wav);
  const Outcome run = [&] {
    // The limit lasts only as long as the lambda: the render's result is complete before the limit
    // is lifted, and the checks below run without it.
    const FileSizeLimit full_disk(64 * 1024);
    // Five seconds at 48000 Hz are 480000 bytes of samples, well past the limit of 65536.
    return Render({dir.File("song.hsc"), "-o", dir.File("out.wav"), "--seconds", "5"});
  }();
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.errors.find("cannot write " + dir.File("out.wav") + ": the disk is full"),
            std::string::npos)
      << run.errors;
  // Writing straight over the old file would have cut or changed it by the time the disk was full.
  EXPECT_EQ(dir.Read("out.wav"), old_wav);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.wav", "song.hsc"})) << "no scratch left";
}

TEST(RenderCommand, LengthsAreRoundedAndTheWavLimitIsRefusedAtOnce) {
  TempDir dir;
  WriteSong(dir, "song.hsc");
  struct Case {
    std::string seconds;
    int rate;
    uint32_t frames;
  };
  // Seconds times rate is rounded to the nearest frame: 0.01 s at 22050 Hz is 220.5 and becomes
  // 221, while 1.00001 s at 11025 Hz is 11025.11 and stays 11025.
  const Case cases[] = {{"3", 48000, 144000},    {"1", 44100, 44100},  {"0.5", 8000, 4000},
                        {"2.7", 192000, 518400}, {"0.01", 22050, 221}, {"1.00001", 11025, 11025}};
  for (const Case& c : cases) {
    const Outcome run = Render({dir.File("song.hsc"), "-o", dir.File("out.wav"), "--seconds",
                                c.seconds, "--rate", std::to_string(c.rate)});
    ASSERT_EQ(run.code, 0) << run.errors;
    const auto wav = ReadBytes(dir.File("out.wav"));
    EXPECT_EQ(WavFrames(wav), c.frames) << c.seconds << " s at " << c.rate;
    EXPECT_EQ(wav.size(), 44 + 2 * size_t(c.frames));
    // The RIFF size leaves out the first 8 bytes of the file: 4000 frames make a file of 8044
    // bytes and a field of 8036.
    EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  }
  // 11200 s at 192000 Hz is 2^31 frames and more: past the 32-bit sizes of the format.
  const Outcome run = Render(
      {dir.File("song.hsc"), "-o", dir.File("long.wav"), "--seconds", "11200", "--rate", "192000"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.errors.find("4 GB"), std::string::npos) << run.errors;
  // At two bytes a frame, 11184 s take 4294656000 bytes, which still fits in 32 bits; 11185 s take
  // 4295040000, which does not.
  EXPECT_NE(run.errors.find("at most 11184 seconds"), std::string::npos) << run.errors;
  EXPECT_FALSE(dir.Has("long.wav"));
}

// The files written in pieces are those the whole run in memory makes, on a song whose
// second pass starts at another tempo than its first (so the VGM runs on past the WAV).
TEST(RenderCommand, StreamedFilesMatchTheRunInMemory) {
  TempDir dir;
  auto song = OneNoteSong();
  // Row 63 is the last of the pattern, so the tempo command leaves the first pass at its starting
  // tempo and acts on the second.
  SetCell(*song, 0, 63, 3, 0, 0xF4);
  WriteSong(dir, "song.hsc", *song);
  const Outcome run =
      Render({dir.File("song.hsc"), "-o", dir.File("out.wav"), "--vgm", dir.File("out.vgm"),
              "--dro", dir.File("out.dro"), "--rate", "22050", "--no-tail"});
  ASSERT_EQ(run.code, 0) << run.errors;

  song::Song read;
  // The song is read back from the file so that both renders start from the same bytes.
  song::ReadSongFile(read, ReadBytes(dir.File("song.hsc")));
  const sound::RenderResult memory = sound::RenderSong(read, {});
  // Checks that the song really brings about the case meant here; with logs of equal length the
  // VGM comparison would prove less.
  ASSERT_GT(memory.vgm_log.total_chip_samples, memory.log.total_chip_samples);
  // The run in memory keeps its samples at the chip's own rate, so they are resampled to the
  // command's --rate before the files are compared byte by byte.
  EXPECT_EQ(ReadBytes(dir.File("out.wav")),
            sound::MakeWav(sound::ResampleFromChip(memory.chip_samples, 22050), 22050));
  EXPECT_EQ(ReadBytes(dir.File("out.vgm")), sound::MakeVgm(memory.vgm_log, "Render Me"));
  // The DRO is made from the same log as the WAV, not from the longer one made for the VGM's loop.
  EXPECT_EQ(ReadBytes(dir.File("out.dro")), sound::MakeDro(memory.log));
}

TEST(RenderCommand, ASongFileAtTempoSixteenPlaysARowOnEveryTick) {
  TempDir dir;
  auto song = OneNoteSong();
  song->InitialTempo = 16;
  WriteSong(dir, "song.hsc", *song);
  const Outcome run = Render({dir.File("song.hsc"), "-o", dir.File("out.wav")});
  ASSERT_EQ(run.code, 0) << run.errors;
  // The first row on the first tick, the return to it 64 ticks later.
  const double ticks = WavFrames(ReadBytes(dir.File("out.wav"))) / 48000.0 * 1193182.0 / 65536.0;
  // A row per tick gives 64 ticks for the pattern and one before it; at tempo 1 the same song
  // takes about 128.
  EXPECT_NEAR(ticks, 65, 0.1);
}

}  // namespace
}  // namespace wavelorn::testing
