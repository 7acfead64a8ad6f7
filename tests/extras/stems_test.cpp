// Stems: each voice of a render alone, aligned to the mix sample for sample, adding up
// to it, in melody and in rhythm mode, and `render --stems` writing them.

#include "tracker/sound/render/stems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "song/hsc_file.h"
#include "tests/files/file_fixtures.h"
#include "tests/render/file_size_limit.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/render_command.h"

namespace wavelorn::testing {
namespace {

// Three voices of different sounds and pitches, over one pattern played once.
std::unique_ptr<song::Song> ThreeVoiceSong() {
  auto song = std::make_unique<song::Song>();
  song->InstrumentTable[0] = {0x21, 0x21, 0x10, 0x1F, 0xF2, 0xF2, 0x24, 0x24, 0x06, 0, 0, 0};
  song->InstrumentTable[1] = {0x01, 0x02, 0x00, 0x10, 0xF4, 0xF3, 0x55, 0x45, 0x0B, 1, 0, 0};
  song->InstrumentTable[2] = {0x32, 0x31, 0x05, 0x0A, 0xA8, 0xC6, 0x33, 0x36, 0x01, 0, 2, 0};
  song->OrderList[0] = 0;
  song->OrderList[1] = song::kEndOfSequence;
  // Channel 0 climbs from 37 to 44 while channel 1 falls from 49 to 42, four rows behind it, and
  // channel 2 repeats one note. The last row used is 60, so row + 4 stays inside the 64 rows.
  for (int row = 0; row < 64; row += 8) {
    song->Patterns[0][song::CellOffset(row, 0)] = static_cast<uint8_t>(37 + row / 8);
    song->Patterns[0][song::CellOffset(row + 4, 1)] = static_cast<uint8_t>(49 - row / 8);
    song->Patterns[0][song::CellOffset(row, 2)] = 25;
  }
  return song;
}

double Rms(const std::vector<double>& samples) {
  double sum = 0;
  for (double s : samples) sum += s * s;
  // The divisor is at least 1, so an empty vector gives 0 and not a division by zero.
  return std::sqrt(sum / static_cast<double>(std::max<size_t>(samples.size(), 1)));
}

// How far the sum of the stems lies from the mix: the difference's level against the
// mix's, in dB.
double SumAgainstMixDb(const std::vector<int16_t>& mix,
                       const std::vector<std::vector<int16_t>>& stems) {
  // Sums are kept as doubles because several stems together may pass the 16-bit range. Each stem
  // must be at least as long as the mix, whose length sets the loop.
  std::vector<double> difference(mix.size()), reference(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    double sum = 0;
    for (const auto& stem : stems) sum += stem[i];
    difference[i] = sum - mix[i];
    reference[i] = mix[i];
  }
  // The floor of 1e-9 keeps the logarithm finite when the stems match the mix exactly. The mix
  // itself must not be silent. A difference of RMS 1 against a mix of RMS 1000 gives -60 dB.
  return 20 * std::log10(std::max(Rms(difference), 1e-9) / Rms(reference));
}

TEST(Stems, EveryVoiceAloneAddsUpToTheMix) {
  const auto song = ThreeVoiceSong();
  const sound::RenderResult run = sound::RenderSong(*song, {});
  ASSERT_TRUE(run.wrapped);
  // This has to hold before the stems mean anything: if the replay itself differed from the
  // render, the comparisons below would measure that as well as the split into voices.
  EXPECT_EQ(sound::ReplayVoices(run.log, {}, sound::kAllVoices), run.chip_samples)
      << "played again with every voice, the run is the same to the sample";
  // A song of one voice: its stem is the mix itself, sample for sample.
  auto solo = ThreeVoiceSong();
  // Clearing channels 0 and 2 on every row leaves channel 1 as the only one with notes. With
  // nothing else to add, its stem can be compared for equality, not just for closeness.
  for (int row = 0; row < 64; ++row) {
    solo->Patterns[0][song::CellOffset(row, 0)] = 0;
    solo->Patterns[0][song::CellOffset(row, 2)] = 0;
  }
  const sound::RenderResult solo_run = sound::RenderSong(*solo, {});
  EXPECT_EQ(sound::ReplayVoices(solo_run.log, {}, sound::VoiceOfChannel(1)), solo_run.chip_samples);

  const auto voices = sound::StemVoices(run.log);
  ASSERT_EQ(voices.size(), 9u);
  EXPECT_EQ(voices[0].file_name, "channel-1.wav");
  std::vector<std::vector<int16_t>> stems;
  for (const auto& voice : voices) {
    stems.push_back(sound::ReplayVoices(run.log, {}, voice.voice_mask));
    // An assertion that stops the test, because the sums below index every stem by the length of
    // the mix.
    ASSERT_EQ(stems.back().size(), run.chip_samples.size()) << voice.file_name;
  }
  for (int channel = 0; channel < 9; ++channel) {
    const bool heard =
        std::any_of(stems[channel].begin(), stems[channel].end(), [](int16_t s) { return s != 0; });
    // The song has notes on the first three channels only. The other six still get a stem of full
    // length, but it must be all zeros.
    EXPECT_EQ(heard, channel < 3) << "channel " << channel + 1;
  }
  const double chip_db = SumAgainstMixDb(run.chip_samples, stems);
  std::vector<std::vector<int16_t>> resampled;
  // Each stem is converted by itself and summed afterwards, so this also checks that resampling
  // the parts and adding them comes close to resampling the mix.
  for (const auto& stem : stems) resampled.push_back(sound::ResampleFromChip(stem, 48000));
  const double wav_db =
      SumAgainstMixDb(sound::ResampleFromChip(run.chip_samples, 48000), resampled);
  RecordProperty("stems_minus_mix_db_chip_rate", std::to_string(chip_db));
  RecordProperty("stems_minus_mix_db_48k", std::to_string(wav_db));
  std::cout << "sum of stems against the mix: " << chip_db << " dB at the chip's rate, " << wav_db
            << " dB at 48 kHz\n";
  // Only the DAC's rounding of each voice apart tells them from the mix.
  EXPECT_LT(chip_db, -40);
  // -40 dB means that the difference has less than a hundredth of the mix's RMS level.
  EXPECT_LT(wav_db, -40);
}

TEST(Stems, RhythmModeGivesSixChannelsAndFiveDrums) {
  // A bass drum and a hi-hat keyed in rhythm mode, and a melody on channel 1.
  sound::RegisterLog log;
  const auto write = [&](uint64_t at, int reg, int value) {
    log.writes.push_back({at, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
  };
  for (int reg : {0x20, 0x23, 0x30, 0x31, 0x34}) write(0, reg, 0x01);
  for (int reg : {0x40, 0x43, 0x50, 0x51, 0x54}) write(0, reg, 0x00);
  for (int reg : {0x60, 0x63, 0x70, 0x71, 0x74}) write(0, reg, 0xF4);
  for (int reg : {0x80, 0x83, 0x90, 0x91, 0x94}) write(0, reg, 0x44);
  // With the next write this gives channel 1 F-number 0x16B in block 4. The 0x20 bit in 0x31 keys
  // the note on.
  write(10, 0xA0, 0x6B);
  write(20, 0xB0, 0x31);
  // Channels 7 and 8 get only their pitches: 0x140 and 0x280, both in block 2. Their key-on bits
  // stay clear, because the drums are keyed through register 0xBD.
  write(30, 0xA6, 0x40);
  write(40, 0xB6, 0x09);
  write(50, 0xA7, 0x80);
  write(60, 0xB7, 0x0A);
  write(100, 0xBD, 0x20 | 0x10 | 0x01);  // rhythm on, bass drum and hi-hat keyed
  log.total_chip_samples = 20000;

  // The switch to rhythm mode in the log adds five drum stems after the nine channels, making 14.
  // A log that stays in melody mode gives nine, as the test above shows.
  const auto voices = sound::StemVoices(log);
  std::vector<std::string> names;
  for (const auto& voice : voices) names.push_back(voice.file_name);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "channel-1.wav", "channel-2.wav", "channel-3.wav", "channel-4.wav", "channel-5.wav",
                "channel-6.wav", "channel-7.wav", "channel-8.wav", "channel-9.wav", "bass-drum.wav",
                "snare-drum.wav", "tom-tom.wav", "cymbal.wav", "hi-hat.wav"}));
  const auto mix = sound::ReplayVoices(log, {}, sound::kAllVoices);
  std::vector<std::vector<int16_t>> stems;
  for (const auto& voice : voices) stems.push_back(sound::ReplayVoices(log, {}, voice.voice_mask));
  // Finds a stem by its file name, relying on `names` and `stems` having the same order. The name
  // must be in the list, since the index is used without a check.
  const auto heard = [&](const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name) - names.begin();
    return std::any_of(stems[at].begin(), stems[at].end(), [](int16_t s) { return s != 0; });
  };
  EXPECT_TRUE(heard("channel-1.wav"));
  EXPECT_TRUE(heard("bass-drum.wav"));
  EXPECT_TRUE(heard("hi-hat.wav"));
  // The snare's key bit, 0x08, is clear in the value written to 0xBD, so its stem stays silent
  // although rhythm mode is on.
  EXPECT_FALSE(heard("snare-drum.wav"));
  EXPECT_FALSE(heard("channel-7.wav"))
      << "in rhythm mode channel 7 plays the bass drum, which has its own stem";
  // Index 6 is channel 7. Its stem is listed even though it is silent here, and this flag is what
  // tells it from one that is wanted regardless.
  EXPECT_TRUE(voices[6].only_if_heard);
  // The sum would be too loud if the bass drum were also in channel 7's stem, so this checks that
  // no voice is counted twice.
  EXPECT_LT(SumAgainstMixDb(mix, stems), -40);
}

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The voices that sound get a stem each, the silent ones are named and left out, unless
// every stem is asked for; all are as long as the mix, and each has its line.
TEST(Stems, RenderWritesTheMixAndOneFilePerVoiceThatSounds) {
  TempDir dir;
  const auto song = ThreeVoiceSong();
  WriteSongIn(dir, "three.hsc", *song);
  const std::vector<std::string> heard = {"channel-1.wav", "channel-2.wav", "channel-3.wav",
                                          "mix.wav"};
  const std::vector<std::string> every = {
      "channel-1.wav", "channel-2.wav", "channel-3.wav", "channel-4.wav", "channel-5.wav",
      "channel-6.wav", "channel-7.wav", "channel-8.wav", "channel-9.wav", "mix.wav"};
  struct Case {
    const char* option;
    std::vector<std::string> written;
    bool says_silent;
  };
  for (const Case& c : {Case{nullptr, heard, true}, Case{"--all-stems", every, false}}) {
    SCOPED_TRACE(c.option ? c.option : "--stems alone");
    const std::string stems = dir.File(c.option ? "all" : "heard");
    std::vector<std::string> args = {dir.File("three.hsc"), "--stems", stems};
    if (c.option) args.push_back(c.option);
    std::ostringstream out, err;
    ASSERT_EQ(sound::RenderCommandLine(args, out, err), 0) << err.str();
    EXPECT_EQ(Listing(stems), c.written);
    const auto size = std::filesystem::file_size(stems + "/mix.wav");
    EXPECT_GT(size, 44u + 2 * 48000);
    for (const auto& name : c.written)
      EXPECT_EQ(std::filesystem::file_size(stems + "/" + name), size) << name;

    const std::string said = out.str();
    EXPECT_EQ(said.rfind(stems + "/mix.wav: 0:", 0), 0u) << said;
    EXPECT_NE(said.find(stems + "/channel-2.wav: 0:"), std::string::npos) << said;
    EXPECT_EQ(said.find(stems + "/channel-4.wav: 0:") != std::string::npos, !c.says_silent) << said;
    const std::string silent = stems +
                               ": silent, not written: channel-4.wav channel-5.wav channel-6.wav "
                               "channel-7.wav channel-8.wav channel-9.wav\n";
    EXPECT_EQ(said.find(silent) != std::string::npos, c.says_silent) << said;
    if (!c.says_silent) {
      const size_t line = said.find(stems + "/channel-4.wav: ");
      EXPECT_EQ(said.substr(said.find('\n', line) - 8, 9), ", silent\n") << said;
    }
  }
  std::ostringstream out, err;
  EXPECT_EQ(sound::RenderCommandLine({dir.File("three.hsc")}, out, err), 2)
      << "a mix needs somewhere to go";
}

// The files of one run of the engine into every voice's chip side by side are the run's
// writes played again for each voice alone, and the mix is the render's own.
TEST(Stems, OneRunGivesEachVoiceAsReplayedAlone) {
  struct Case {
    std::vector<std::string> options;
    sound::RenderOptions render;
    int rate_hz;
  };
  sound::RenderOptions seconds;
  seconds.stop_at_wrap = false;
  seconds.max_seconds = 1.00001;  // a length whose frames the rates round
  const Case cases[] = {
      {{}, {}, 48000},
      {{"--seconds", "1.00001", "--rate", "11025"}, seconds, 11025},
  };
  TempDir dir;
  const auto song = ThreeVoiceSong();
  WriteSongIn(dir, "three.hsc", *song);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate_hz);
    std::vector<std::string> args = {dir.File("three.hsc"), "--stems", dir.File("stems"),
                                     "--no-tail", "--all-stems"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    ASSERT_EQ(sound::RenderCommandLine(args, out, err), 0) << err.str();

    const sound::RenderResult run = sound::RenderSong(*song, c.render);
    EXPECT_EQ(dir.Read("stems/mix.wav"),
              sound::MakeWav(sound::ResampleFromChip(run.chip_samples, c.rate_hz), c.rate_hz));
    for (const auto& voice : sound::StemVoices(run.log)) {
      const auto alone = sound::ReplayVoices(run.log, {}, voice.voice_mask);
      EXPECT_EQ(dir.Read("stems/" + voice.file_name),
                sound::MakeWav(sound::ResampleFromChip(alone, c.rate_hz), c.rate_hz))
          << voice.file_name;
    }
  }
}

// The stems end and are levelled as the plain WAV is: the same tail and the mix's gain,
// so that they still add up to the mix.
TEST(Stems, TheMixIsThePlainWavTailAndGainIncluded) {
  TempDir dir;
  auto song = ThreeVoiceSong();
  song->InstrumentTable[0][6] = 0x00;  // channel 1's last note never releases
  WriteSongIn(dir, "three.hsc", *song);
  std::ostringstream out, err;
  ASSERT_EQ(sound::RenderCommandLine({dir.File("three.hsc"), "--stems", dir.File("stems"), "-o",
                                      dir.File("plain.wav"), "--normalize"},
                                     out, err),
            0)
      << err.str();
  EXPECT_EQ(dir.Read("stems/mix.wav"), dir.Read("plain.wav"));
  const auto size = std::filesystem::file_size(dir.File("plain.wav"));
  const auto once_through = sound::PlanRender(*song, {}).once_through_samples;
  EXPECT_EQ(size,
            44 + 2 * sound::FramesOfChipSamples(once_through + sound::ChipSamplesFor(3.0), 48000))
      << "the held note rings for the whole 3 s";
  for (const char* name : {"channel-1.wav", "channel-2.wav", "channel-3.wav"})
    EXPECT_EQ(std::filesystem::file_size(dir.File("stems/") + name), size) << name;
  // One gain for every file: the mix's, which brings it to -1 dBFS.
  const std::string said = out.str();
  const size_t gain = said.find(", gain +");
  ASSERT_NE(gain, std::string::npos) << said;
  const std::string mix_gain = said.substr(gain, said.find('\n', gain) - gain);
  EXPECT_NE(said.find(dir.File("stems/mix.wav") + ": 0:"), std::string::npos);
  EXPECT_NE(said.find("peak -1.0 dBFS" + mix_gain), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 6) << said;
  size_t lines_with_gain = 0;
  for (size_t at = said.find(mix_gain); at != std::string::npos; at = said.find(mix_gain, at + 1))
    ++lines_with_gain;
  EXPECT_EQ(lines_with_gain, 5u) << "the mix, three stems and the plain WAV: " << said;
}

// Regression: with --seconds the stems took their length from the chip samples and the
// plain WAV from the seconds, a frame apart for many lengths, so the mix was not the WAV.
// And a plain output that cannot be written stops the render before any stem is made.
TEST(Stems, AGivenLengthIsTheSameForTheMixAndThePlainWavAndABadOutputStopsFirst) {
  TempDir dir;
  auto song = ThreeVoiceSong();
  WriteSongIn(dir, "three.hsc", *song);
  for (const char* seconds : {"7.45", "60"}) {
    std::ostringstream out, err;
    ASSERT_EQ(sound::RenderCommandLine({dir.File("three.hsc"), "--seconds", seconds, "--stems",
                                        dir.File("stems"), "-o", dir.File("plain.wav")},
                                       out, err),
              0)
        << err.str();
    EXPECT_EQ(dir.Read("stems/mix.wav"), dir.Read("plain.wav")) << seconds;
  }
  std::ostringstream out, err;
  EXPECT_EQ(sound::RenderCommandLine({dir.File("three.hsc"), "--stems", dir.File("other"), "-o",
                                      dir.File("missing/plain.wav")},
                                     out, err),
            1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("other"))) << err.str();
}

// A stem that cannot be made, at the start or on the way, leaves the directory as it was:
// no stem replaced, no scratch file left behind.
TEST(Stems, AStemThatFailsLeavesEveryStemAsItWas) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> spoil;
    rlim_t file_size_limit;
    std::string says;
  };
  const Case cases[] = {
      {"a directory where a stem goes",
       [](const TempDir& dir) {
         std::filesystem::create_directory(dir.File("stems/channel-3.wav"));
       },
       RLIM_INFINITY, "cannot write "},
      {"a disk that fills on the way", [](const TempDir&) {}, 64 * 1024, "the disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto song = ThreeVoiceSong();
    WriteSongIn(dir, "three.hsc", *song);
    std::filesystem::create_directory(dir.File("stems"));
    const Bytes old_mix(1000, 0x55);
    dir.Write("stems/mix.wav", old_mix);
    c.spoil(dir);
    const auto before = Listing(dir.File("stems"));
    std::ostringstream out, err;
    const int code = [&] {
      const FileSizeLimit limit(c.file_size_limit);
      return sound::RenderCommandLine({dir.File("three.hsc"), "--stems", dir.File("stems")}, out,
                                      err);
    }();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_EQ(dir.Read("stems/mix.wav"), old_mix);
    EXPECT_EQ(Listing(dir.File("stems")), before);
  }
}

// Regression: stems were written straight over whatever DIR held, the song included.
TEST(Stems, NeverWriteOverTheSong) {
  TempDir dir;
  const auto song = ThreeVoiceSong();
  std::filesystem::create_directory(dir.File("stems"));
  WriteSongIn(dir, "stems/channel-2.wav", *song);
  const auto song_bytes = std::filesystem::file_size(dir.File("stems/channel-2.wav"));

  std::ostringstream out, err;
  EXPECT_EQ(sound::RenderCommandLine(
                {dir.File("stems/channel-2.wav"), "--stems", dir.File("stems")}, out, err),
            2);
  EXPECT_NE(err.str().find("is the song itself"), std::string::npos) << err.str();
  EXPECT_EQ(std::filesystem::file_size(dir.File("stems/channel-2.wav")), song_bytes);
  EXPECT_FALSE(std::filesystem::exists(dir.File("stems/mix.wav"))) << "nothing is written";
}

}  // namespace
}  // namespace wavelorn::testing
