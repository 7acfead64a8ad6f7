// How the WAV files of `wavelorn render` end and how loud they are: the release tail of a
// song that stops on a held note, the fade of the last 5 ms, --gain and --normalize, the
// line each file gets; and the VGM and DRO, which none of it touches.

#include "tracker/sound/render/wav_finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/files/file_fixtures.h"
#include "tests/support/song_cells.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/render_command.h"

namespace wavelorn::testing {
namespace {

// The rate a render gets when no --rate is given: 1.5 s comes out as 72000 frames. Frame counts
// are turned into seconds with it, so it doesn't fit the 11025 Hz case below.
constexpr int kRateHz = 48000;
constexpr size_t kFadeFrames = 240;  // 5 ms at 48000 Hz

// One pattern whose note on row 0 is held to the end, the carrier releasing at
// `release_rate` (0: never) once keyed off.
std::unique_ptr<song::Song> HeldNoteSong(int release_rate) {
  auto song = std::make_unique<song::Song>();
  // `release_rate` must stay within 0 to 15. It fills the low four bits of a byte whose high four
  // bits are the sustain level, and a larger value would change the level the note is held at.
  song->InstrumentTable[0] = {
      0x21, 0x21, 0x00, 0x3F, 0xF0, 0xF0, static_cast<uint8_t>(release_rate), 0x0F, 0x01, 0, 0, 0};
  song->OrderList[0] = 0;
  song->OrderList[1] = song::kEndOfSequence;
  // This is the song's only cell, so no later row stops the note and it is still keyed on when the
  // song ends.
  SetCell(*song, 0, 0, 0, 37);
  song->InitialTempo = 1;
  return song;
}

// A struck note that dies away on its own long before the song ends: no sustain, a
// decay, then the release.
std::unique_ptr<song::Song> EndsInSilenceSong() {
  auto song = HeldNoteSong(0);
  // Replaces the whole instrument HeldNoteSong put in. 0x01 instead of 0x21 clears the sustain
  // bit, so the envelope keeps falling while the key is still down, and there is no sound left for
  // a tail.
  song->InstrumentTable[0] = {0x01, 0x01, 0x00, 0x3F, 0xF4, 0xF4, 0xF8, 0xF8, 0x00, 0, 0, 0};
  return song;
}

// The outcome of one command run: its exit code, the text of its two streams, and the samples
// decoded from the WAV it wrote.
struct Rendered {
  int code = 0;
  std::string said;
  std::string errors;
  std::vector<int16_t> samples;
};

std::vector<int16_t> WavSamples(const Bytes& wav) {
  std::vector<int16_t> samples;
  // Samples start after the 44-byte header, low byte first: 0x18 0xFC gives 0xFC18, which the cast
  // turns into -1000. The bound ignores an odd last byte and gives no samples for a file that is
  // shorter than the header.
  for (size_t at = 44; at + 1 < wav.size(); at += 2)
    samples.push_back(static_cast<int16_t>(wav[at] | wav[at + 1] << 8));
  return samples;
}

// Renders `song` into dir/NAME.wav with the options, and reads the samples back.
Rendered Render(const TempDir& dir, song::Song& song, const std::string& name,
                const std::vector<std::string>& options) {
  // Each call writes song.hsc anew, so a changed song is picked up. Only `name` keeps two WAVs in
  // one directory apart.
  WriteSongIn(dir, "song.hsc", song);
  std::vector<std::string> args = {dir.File("song.hsc"), "-o", dir.File(name + ".wav")};
  args.insert(args.end(), options.begin(), options.end());
  std::ostringstream out, err;
  Rendered rendered;
  rendered.code = sound::RenderCommandLine(args, out, err);
  rendered.said = out.str();
  rendered.errors = err.str();
  rendered.samples = WavSamples(dir.Read(name + ".wav"));
  return rendered;
}

// The largest magnitude from `from` on, or 0 if nothing is there. Widening to int first lets
// -32768 count as 32768, which has no int16_t form.
int Peak(const std::vector<int16_t>& samples, size_t from = 0) {
  int peak = 0;
  for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  return peak;
}

// The chip samples of once through, as the tail starts after them.
uint64_t OnceThroughSamples(const song::Song& song) {
  return sound::PlanRender(song, {}).once_through_samples;
}

// Renders each song with and without its tail and takes the difference in length as the tail. The
// --no-tail render is also the reference for the song's own samples.
TEST(RenderTail, AHeldNoteRingsOutAfterTheSongUntilSilentOrThreeSeconds) {
  struct Case {
    int release_rate;
    double shortest_s, longest_s;
  };
  // Release rate 0 never releases: the tail is the full 3 s. Each step up halves the time.
  const Case cases[] = {{0, 3.0, 3.0}, {6, 0.5, 2.5}, {15, 0.0, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release_rate);
    TempDir dir;
    const auto song = HeldNoteSong(c.release_rate);
    const Rendered plain = Render(dir, *song, "plain", {"--no-tail"});
    const Rendered tailed = Render(dir, *song, "tailed", {});
    ASSERT_EQ(tailed.code, 0) << tailed.errors;
    const size_t song_frames = plain.samples.size();
    // Must hold before the subtraction below, as the sizes are unsigned and a shorter file would
    // wrap to a huge tail.
    ASSERT_GT(tailed.samples.size(), song_frames);
    const double tail_s = double(tailed.samples.size() - song_frames) / kRateHz;
    EXPECT_GE(tail_s, c.shortest_s);
    EXPECT_LE(tail_s, c.longest_s);
    if (c.release_rate == 0) {
      const uint64_t end = OnceThroughSamples(*song);
      // The 3 s are added in chip samples and the sum is converted once. Converting the song and
      // the tail separately could round to a different frame count.
      EXPECT_EQ(tailed.samples.size(),
                sound::FramesOfChipSamples(end + sound::ChipSamplesFor(3.0), kRateHz))
          << "exactly 3 s of chip samples past the song";
      // Looks at the last 24000 frames. The fade takes only 240 of them, so a note that still
      // sounds shows up at nearly its full level.
      EXPECT_GT(Peak(tailed.samples, tailed.samples.size() - kRateHz / 2), 3000)
          << "the note still sounds";
    }
    // The song's own sound is untouched, but for the resampler's last few frames, which
    // now see the tail instead of silence.
    for (size_t i = 0; i + 1000 < song_frames; ++i)
      ASSERT_EQ(tailed.samples[i], plain.samples[i]) << "frame " << i;
    EXPECT_EQ(tailed.samples.back(), 0) << "faded to silence";
    // The last 60 of the 240 fade frames: the first of them keeps 59/240 of its level, just under
    // a quarter. The 1 allows for rounding and the integer division.
    EXPECT_LE(Peak(tailed.samples, tailed.samples.size() - kFadeFrames / 4),
              Peak(plain.samples) / 4 + 1)
        << "the last quarter of the fade is at most a quarter of the level";
  }
}

// The release keys off every voice: a melody channel by its key-on bit, the drums of
// rhythm mode by the rhythm register.
TEST(RenderTail, TheReleaseKeysOffMelodyAndDrums) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> key_on;
  };
  // In 0xB0 to 0xB8, bit 0x20 is the key-on: 0x31 has it, 0x09 doesn't. The bass drum sounds
  // through 0xBD instead, where 0x20 turns rhythm mode on and 0x10 strikes the drum. Clearing only
  // one kind of key would leave a voice sounding in the last case.
  const Case cases[] = {
      {"a melody on channel 1", {{0xA0, 0x40}, {0xB0, 0x31}}},
      {"a bass drum", {{0xA6, 0x40}, {0xB6, 0x09}, {0xBD, 0x30}}},
      {"both", {{0xA0, 0x40}, {0xB0, 0x31}, {0xA6, 0x40}, {0xB6, 0x09}, {0xBD, 0x30}}},
  };
  constexpr uint64_t kRelease = 20000, kEnd = 30000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<sound::TimedWrite> writes;
    // Channels 1 and 7: held at full level until keyed off, then released at once.
    for (int op : {0x00, 0x03, 0x10, 0x13}) {
      // Each register is a group base plus an operator offset, such as 0x20 + 0x13 = 0x33. 0x0F in
      // the 0x80 group means full sustain level and the fastest release.
      for (const auto& [group, value] :
           std::vector<std::pair<int, int>>{{0x20, 0x21}, {0x40, 0x00}, {0x60, 0xF0}, {0x80, 0x0F}})
        writes.push_back({0, static_cast<uint8_t>(group + op), static_cast<uint8_t>(value)});
    }
    // Sample 100 comes after the instrument writes at 0, which keeps the list in time order and
    // has the voices set up before they are keyed on.
    for (const auto& [reg, value] : c.key_on)
      writes.push_back({100, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
    // Plays the same writes on a fresh chip, so the runs differ only in `release`. The last write
    // is at sample 100; Finish has to come before the samples are used, to carry the sound on to
    // kEnd.
    const auto play = [&](uint64_t release) {
      std::vector<int16_t> samples;
      sound::MemorySamples sink(samples);
      sound::ChipPlayer chip({}, release, kEnd, sink);
      for (const auto& write : writes) chip.Write(write);
      chip.Finish();
      return samples;
    };
    // A release at kEnd comes too late to be heard, which makes this the run without one.
    const std::vector<int16_t> held = play(kEnd);
    const std::vector<int16_t> released = play(kRelease);
    ASSERT_EQ(released.size(), kEnd);
    EXPECT_TRUE(std::equal(held.begin(), held.begin() + kRelease, released.begin()));
    // Shows that the voice would have gone on sounding, so the silence checked next comes from the
    // release and not from a note that died by itself.
    EXPECT_GT(Peak(std::vector<int16_t>(held.begin() + kRelease, held.end())), 1000);
    EXPECT_EQ(Peak(std::vector<int16_t>(released.begin() + kRelease + 1000, released.end())), 0)
        << "silent 20 ms after the release";
  }
}

TEST(RenderTail, ASongThatEndsInSilenceKeepsItsLength) {
  TempDir dir;
  const auto song = EndsInSilenceSong();
  const Rendered plain = Render(dir, *song, "plain", {"--no-tail"});
  const Rendered tailed = Render(dir, *song, "tailed", {});
  ASSERT_EQ(tailed.code, 0) << tailed.errors;
  EXPECT_GT(Peak(plain.samples), 3000) << "the note sounds first";
  // Equal lengths make the frame by frame comparison safe to index. It can cover the whole file,
  // since fading samples that are already zero changes nothing.
  ASSERT_EQ(tailed.samples.size(), plain.samples.size()) << "no tail";
  for (size_t i = 0; i < plain.samples.size(); ++i)
    ASSERT_EQ(tailed.samples[i], plain.samples[i])
        << "frame " << i << " of " << plain.samples.size();
}

TEST(RenderTail, SecondsStayExactWithOnlyTheirLastFiveMillisecondsFaded) {
  TempDir dir;
  const auto song = HeldNoteSong(0);
  const Rendered plain = Render(dir, *song, "plain", {"--seconds", "1.5", "--no-tail"});
  const Rendered faded = Render(dir, *song, "faded", {"--seconds", "1.5"});
  ASSERT_EQ(faded.code, 0) << faded.errors;
  ASSERT_EQ(faded.samples.size(), 72000u);
  ASSERT_EQ(plain.samples.size(), 72000u);
  const size_t fade_start = 72000 - kFadeFrames;
  EXPECT_TRUE(
      std::equal(plain.samples.begin(), plain.samples.begin() + fade_start, faded.samples.begin()));
  // Without sound in this stretch, the fade comparison below would pass on zeros alone.
  EXPECT_GT(Peak(plain.samples, fade_start), 3000) << "the note sounds to the end";
  EXPECT_EQ(faded.samples.back(), 0);
  for (size_t i = fade_start; i < 72000; ++i) {
    // The first faded frame, 71760, keeps 239/240 of its level and the last, 71999, keeps 0. The
    // fade thus already lowers its first frame and reaches silence exactly on the last.
    const double kept = double(72000 - 1 - i) / kFadeFrames;
    ASSERT_EQ(faded.samples[i], std::round(plain.samples[i] * kept)) << "frame " << i;
  }
}

TEST(RenderLevel, GainScalesEverySampleAndSaysWhatClipped) {
  TempDir dir;
  const auto song = HeldNoteSong(0);
  // No tail and no fade, so gain is the only thing that can make a sample differ from the plain
  // render.
  const std::vector<std::string> exact = {"--seconds", "0.5", "--no-tail"};
  const Rendered plain = Render(dir, *song, "plain", exact);
  auto with = [&](const std::string& db) {
    std::vector<std::string> options = exact;
    options.insert(options.end(), {"--gain", db});
    return Render(dir, *song, "gain", options);
  };
  const Rendered quieter = with("-20");
  ASSERT_EQ(quieter.code, 0) << quieter.errors;
  ASSERT_EQ(quieter.samples.size(), plain.samples.size());
  // -20 dB is a factor of 10^(-20/20) = 0.1. The match is exact, so the gain has to round halves
  // away from zero as std::round does.
  for (size_t i = 0; i < plain.samples.size(); ++i)
    ASSERT_EQ(quieter.samples[i], std::round(plain.samples[i] * 0.1)) << "frame " << i;
  EXPECT_NE(quieter.said.find(", gain -20.0 dB\n"), std::string::npos) << quieter.said;

  const Rendered louder = with("+40");
  ASSERT_EQ(louder.code, 0) << louder.errors;
  size_t clipped = 0;
  for (size_t i = 0; i < plain.samples.size(); ++i) {
    const double wanted = std::round(plain.samples[i] * 100.0);
    // +40 dB is a factor of 100: a sample of 327 becomes 32700 and fits, while 328 becomes 32800
    // and is clipped. A sample that lands exactly on a limit is not counted.
    if (wanted > 32767 || wanted < -32768) ++clipped;
    ASSERT_EQ(louder.samples[i], std::clamp(wanted, -32768.0, 32767.0));
  }
  ASSERT_GT(clipped, 0u);
  EXPECT_NE(louder.said.find("peak 0.0 dBFS, gain +40.0 dB, " + std::to_string(clipped) +
                             " samples clipped\n"),
            std::string::npos)
      << louder.said;
}

// Full scale, 32768, is 0 dBFS, so -1 dBFS is a peak of about 29205. Silence gives minus infinity,
// which is why the silent song below is checked with Peak.
double PeakDbfs(const std::vector<int16_t>& samples) {
  return 20 * std::log10(Peak(samples) / 32768.0);
}

TEST(RenderLevel, NormalizeBringsThePeakToMinusOneDbfs) {
  struct Case {
    const char* what;
    std::unique_ptr<song::Song> song;
    std::vector<std::string> options;
  };
  // Not const, as the loop appends --normalize to each case's own options.
  Case cases[] = {
      {"once through with a tail", HeldNoteSong(6), {}},
      {"a held note cut at S seconds", HeldNoteSong(0), {"--seconds", "2"}},
      {"without tail or fade", HeldNoteSong(0), {"--no-tail"}},
      {"at 11025 Hz", HeldNoteSong(6), {"--rate", "11025"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.options.push_back("--normalize");
    const Rendered normalized = Render(dir, *c.song, "normalized", c.options);
    ASSERT_EQ(normalized.code, 0) << normalized.errors;
    EXPECT_NEAR(PeakDbfs(normalized.samples), -1.0, 0.1);
    // The plus sign is part of the check: all these songs peak below -1 dBFS and have to be
    // raised.
    EXPECT_NE(normalized.said.find("peak -1.0 dBFS, gain +"), std::string::npos) << normalized.said;
    EXPECT_EQ(normalized.said.find("clipped"), std::string::npos);
  }
  // A song that never sounds has no peak to move.
  TempDir dir;
  auto silent = HeldNoteSong(0);
  // Note 0 overwrites the song's only note, so nothing is ever struck.
  SetCell(*silent, 0, 0, 0, 0);
  const Rendered nothing = Render(dir, *silent, "silent", {"--normalize"});
  ASSERT_EQ(nothing.code, 0) << nothing.errors;
  EXPECT_EQ(Peak(nothing.samples), 0);
  EXPECT_NE(nothing.said.find(", silent, nothing to normalize\n"), std::string::npos)
      << nothing.said;
}

// The capture files hold the song's writes as the tracker makes them, whatever is done
// to the WAV.
TEST(RenderLevel, TheVgmAndDroStayExact) {
  TempDir dir;
  const auto song = HeldNoteSong(6);
  WriteSongIn(dir, "song.hsc", *song);
  const auto render = [&](const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {dir.File("song.hsc"), "--vgm", dir.File(name + ".vgm"),
                                     "--dro", dir.File(name + ".dro")};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out, err;
    EXPECT_EQ(sound::RenderCommandLine(args, out, err), 0) << err.str();
    return out.str();
  };
  // The reference run has no -o, so it writes no WAV and its text holds just the two capture
  // lines.
  const std::string alone = render("alone", {});
  render("tailed", {"-o", dir.File("tailed.wav"), "--normalize"});
  render("exact", {"-o", dir.File("exact.wav"), "--no-tail", "--gain", "6"});
  for (const char* name : {"tailed", "exact"}) {
    EXPECT_EQ(dir.Read(std::string(name) + ".vgm"), dir.Read("alone.vgm")) << name;
    EXPECT_EQ(dir.Read(std::string(name) + ".dro"), dir.Read("alone.dro")) << name;
  }
  EXPECT_FALSE(dir.Has("alone.wav"));
  // The first row plays on tick 1 and 64 rows of two ticks follow: 129 ticks of 65536/1193182 s, a
  // little over 7.08 s. The loop point, 0:00.055, is that first tick. The DRO line names no loop.
  EXPECT_EQ(alone, dir.File("alone.vgm") + ": 0:07.086, loops back to 0:00.055\n" +
                       dir.File("alone.dro") + ": 0:07.086\n");
}

TEST(RenderLevel, EachWavSaysItsLengthAndPeak) {
  TempDir dir;
  const auto song = HeldNoteSong(0);
  // A length over a minute with a single-digit rest checks the carry into minutes and the padding:
  // 61.25 s reads 1:01.250.
  const Rendered seconds = Render(dir, *song, "out", {"--seconds", "61.25", "--no-tail"});
  ASSERT_EQ(seconds.code, 0) << seconds.errors;
  char peak[16];
  // The peak is worked out from the samples in the file and printed to one decimal, so the whole
  // line can be compared. With neither --gain nor --normalize it ends after the peak.
  std::snprintf(peak, sizeof peak, "%.1f", PeakDbfs(seconds.samples));
  EXPECT_EQ(seconds.said, dir.File("out.wav") + ": 1:01.250, peak " + peak + " dBFS\n");
}

}  // namespace
}  // namespace wavelorn::testing
