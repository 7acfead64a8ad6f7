#include "tracker/sound/render/stems.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"

namespace wavelorn::sound {
namespace {

constexpr uint8_t kRhythmRegister = 0xBD;
constexpr uint8_t kRhythmOn = 0x20;
constexpr uint8_t kFirstKeyRegister = 0xB0;  // key-on, block and F-number high bits
constexpr uint8_t kKeyOn = 0x20;
// The rhythm register's key bits, bit 0 first.
constexpr uint32_t kRhythmKeyVoices[] = {kVoiceHiHat, kVoiceCymbal, kVoiceTomTom, kVoiceSnareDrum,
                                         kVoiceBassDrum};

// The voices a channel's own key-on bit starts, as the mode stands.
uint32_t VoicesKeyedByChannel(int channel, bool rhythm) {
  if (!rhythm || channel < 6) return VoiceOfChannel(channel);
  if (channel == 6) return kVoiceBassDrum;
  if (channel == 7) return kVoiceHiHat | kVoiceSnareDrum;
  return kVoiceTomTom | kVoiceCymbal;
}

// A write as the stem's chip gets it: the key-on bits of muted voices cleared. Keeps
// `rhythm` up to date with the rhythm register.
uint8_t MutedValue(const TimedWrite& write, uint32_t voice_mask, bool& rhythm) {
  uint8_t value = write.value;
  const int channel = write.reg - kFirstKeyRegister;
  if (channel >= 0 && channel < 9 && (voice_mask & VoicesKeyedByChannel(channel, rhythm)) == 0)
    value &= static_cast<uint8_t>(~kKeyOn);
  if (write.reg == kRhythmRegister) {
    rhythm = (value & kRhythmOn) != 0;
    for (int bit = 0; bit < 5; ++bit)
      if ((voice_mask & kRhythmKeyVoices[bit]) == 0) value &= static_cast<uint8_t>(~(1u << bit));
  }
  return value;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& pcm, int rate_hz,
              std::ostream& err) {
  const std::vector<uint8_t> file = MakeWav(pcm, rate_hz);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (out) return true;
  err << "wavelorn render: cannot write " << path.string() << ": " << std::strerror(errno) << '\n';
  return false;
}

}  // namespace

std::vector<StemVoice> StemVoices(const RegisterLog& log) {
  const bool rhythm = std::any_of(log.writes.begin(), log.writes.end(), [](const TimedWrite& w) {
    return w.reg == kRhythmRegister && (w.value & kRhythmOn) != 0;
  });
  std::vector<StemVoice> voices;
  constexpr int kFmChannels = 9;
  for (int channel = 0; channel < kFmChannels; ++channel) {
    voices.push_back({"channel-" + std::to_string(channel + 1) + ".wav", VoiceOfChannel(channel),
                      rhythm && channel >= 6});
  }
  if (rhythm) {
    voices.push_back({"bass-drum.wav", kVoiceBassDrum, false});
    voices.push_back({"snare-drum.wav", kVoiceSnareDrum, false});
    voices.push_back({"tom-tom.wav", kVoiceTomTom, false});
    voices.push_back({"cymbal.wav", kVoiceCymbal, false});
    voices.push_back({"hi-hat.wav", kVoiceHiHat, false});
  }
  return voices;
}

std::vector<int16_t> ReplayVoices(const RegisterLog& log, const opl2::ChipOptions& options,
                                  uint32_t voice_mask) {
  opl2::Ym3812 chip(options);
  std::vector<int16_t> samples(log.total_chip_samples);
  uint64_t at = 0;
  bool rhythm = false;
  for (const TimedWrite& write : log.writes) {
    const uint64_t until = std::min(write.chip_sample, log.total_chip_samples);
    if (until > at) {
      chip.Generate(samples.data() + at, until - at);
      at = until;
    }
    chip.Write(write.reg, MutedValue(write, voice_mask, rhythm));
  }
  if (log.total_chip_samples > at) chip.Generate(samples.data() + at, log.total_chip_samples - at);
  return samples;
}

bool WriteStems(const RegisterLog& log, const opl2::ChipOptions& chip,
                const std::vector<int16_t>& mix, int rate_hz, const std::string& directory,
                std::ostream& err) {
  std::error_code failure;
  std::filesystem::create_directories(directory, failure);
  if (failure || !std::filesystem::is_directory(directory)) {
    err << "wavelorn render: cannot make the directory " << directory << '\n';
    return false;
  }
  const std::filesystem::path dir(directory);
  if (!WriteWav(dir / "mix.wav", mix, rate_hz, err)) return false;
  for (const StemVoice& voice : StemVoices(log)) {
    const std::vector<int16_t> alone = ReplayVoices(log, chip, voice.voice_mask);
    if (voice.only_if_heard &&
        std::all_of(alone.begin(), alone.end(), [](int16_t s) { return s == 0; }))
      continue;
    // The resampler is linear and its length depends only on the input's, so the stems
    // stay aligned with the mix sample for sample.
    if (!WriteWav(dir / voice.file_name, ResampleFromChip(alone, rate_hz), rate_hz, err))
      return false;
  }
  return true;
}

}  // namespace wavelorn::sound
