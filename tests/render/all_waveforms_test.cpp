// `wavelorn render --all-waveforms`: the waveforms of a song sound as on an OPL3 card,
// the capture files carry the enable bit a YM3812 needs for them, and a song that uses
// only sine renders as it did without the option.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/files/file_fixtures.h"
#include "tests/support/song_cells.h"
#include "tracker/sound/render/render_command.h"

namespace wavelorn::testing {
namespace {

constexpr size_t kWavHeaderBytes = 44;

// One held note of an instrument whose two operators select `waveform`.
std::unique_ptr<song::Song> HeldNote(uint8_t waveform) {
  auto song = std::make_unique<song::Song>();
  song->InstrumentTable[0] = {0x21, 0x21, 0x00, 0x10,     0xF0,     0xF0,
                              0x0F, 0x0F, 0x01, waveform, waveform, 0};
  song->OrderList[0] = 0;
  song->OrderList[1] = 255;
  SetCell(*song, 0, 0, 0, 37);
  song->SongTitle = "Waves";
  song->InitialTempo = 1;
  return song;
}

struct Rendered {
  Bytes wav, vgm, dro;
};

Rendered Render(const TempDir& dir, const std::string& song, bool all_waveforms) {
  const std::string stem = song + (all_waveforms ? ".all" : ".plain");
  std::vector<std::string> args = {
      dir.File(song),          "-o",    dir.File(stem + ".wav"), "--vgm",
      dir.File(stem + ".vgm"), "--dro", dir.File(stem + ".dro")};
  if (all_waveforms) args.emplace_back("--all-waveforms");
  std::ostringstream out, err;
  EXPECT_EQ(sound::RenderCommandLine(args, out, err), 0) << err.str();
  return {dir.Read(stem + ".wav"), dir.Read(stem + ".vgm"), dir.Read(stem + ".dro")};
}

// The VGM's YM3812 writes (command 0x5A) to register 0x01.
std::vector<uint8_t> VgmTestRegisterValues(const Bytes& vgm) {
  std::vector<uint8_t> values;
  const size_t data = 0x34 + (vgm[0x34] | (vgm[0x35] << 8) | (vgm[0x36] << 16));
  for (size_t at = data; at < vgm.size();) {
    const uint8_t command = vgm[at];
    if (command == 0x66) break;
    if (command == 0x5A) {
      if (vgm[at + 1] == 0x01) values.push_back(vgm[at + 2]);
      at += 3;
    } else if (command == 0x61) {
      at += 3;
    } else {
      at += 1;  // 0x62, 0x63, 0x7n waits
    }
  }
  return values;
}

// The tag's text as UTF-16 code units turned back into ASCII (the texts are ASCII).
std::string TagText(const Bytes& vgm) {
  const size_t gd3 = 0x14 + (vgm[0x14] | (vgm[0x15] << 8) | (vgm[0x16] << 16));
  std::string text;
  for (size_t at = gd3 + 12; at + 1 < vgm.size(); at += 2)
    text += vgm[at] == 0 ? '|' : static_cast<char>(vgm[at]);
  return text;
}

TEST(AllWaveformsRender, AWaveformSongSoundsOtherwiseAndItsCapturesEnableTheWaveforms) {
  TempDir dir;
  WriteSongIn(dir, "halfsine.hsc", *HeldNote(1));
  const Rendered plain = Render(dir, "halfsine.hsc", false);
  const Rendered all = Render(dir, "halfsine.hsc", true);

  ASSERT_EQ(plain.wav.size(), all.wav.size());
  ASSERT_GT(plain.wav.size(), kWavHeaderBytes);
  int differing = 0;
  for (size_t at = kWavHeaderBytes; at < plain.wav.size(); ++at)
    differing += plain.wav[at] != all.wav[at] ? 1 : 0;
  EXPECT_GT(differing, 1000) << "the half sine is heard only with the option";

  for (uint8_t value : VgmTestRegisterValues(plain.vgm)) EXPECT_EQ(value & 0x20, 0);
  const auto enabled = VgmTestRegisterValues(all.vgm);
  ASSERT_FALSE(enabled.empty());
  for (uint8_t value : enabled) EXPECT_EQ(value & 0x20, 0x20);
  EXPECT_EQ(TagText(plain.vgm).find("all-waveforms"), std::string::npos);
  EXPECT_NE(TagText(all.vgm).find("Rendered with --all-waveforms"), std::string::npos);
  EXPECT_NE(plain.dro, all.dro);
}

TEST(AllWaveformsRender, ASineSongSoundsTheSame) {
  TempDir dir;
  WriteSongIn(dir, "sine.hsc", *HeldNote(0));
  EXPECT_EQ(Render(dir, "sine.hsc", false).wav, Render(dir, "sine.hsc", true).wav);
}

TEST(AllWaveformsRender, HelpNamesTheOptionAndTheDefault) {
  std::ostringstream out, err;
  ASSERT_EQ(sound::RenderCommandLine({"--help"}, out, err), 0);
  EXPECT_NE(out.str().find("--all-waveforms"), std::string::npos);
  EXPECT_NE(out.str().find("all play sine"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace wavelorn::testing
