/*
 * Splits a logged run of chip register writes into one WAV per voice, beside a WAV of the mix it
 * is handed. WriteStems drives the work: it makes the directory, checks every target name against
 * the song, writes the mix, then replays the log once per entry from StemVoices. Each replay runs
 * on a fresh chip and passes every write through MutedValue, which must see the writes in log
 * order because the rhythm flag it carries decides which voices a channel's key-on bit belongs to.
 */
#include "tracker/sound/render/stems.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/output_file.h"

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
  // Channels count from 0 here, so 6 to 8 are the ones whose key-on bit changes meaning in rhythm
  // mode.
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
  // The bit survives if any voice it keys is wanted. In rhythm mode a write to 0xB7 gives channel
  // 7, so a hi-hat mask and a snare mask both keep it, while a mask for channel 8's melody voice
  // clears it.
  if (channel >= 0 && channel < 9 && (voice_mask & VoicesKeyedByChannel(channel, rhythm)) == 0)
    value &= static_cast<uint8_t>(~kKeyOn);
  if (write.reg == kRhythmRegister) {
    // The mode bit lies above the five key bits cleared below, so every stem's chip enters and
    // leaves rhythm mode when the mix did.
    rhythm = (value & kRhythmOn) != 0;
    // With a snare-only mask, 0x3F becomes 0x28: the mode bit and bit 3 remain.
    for (int bit = 0; bit < 5; ++bit)
      if ((voice_mask & kRhythmKeyVoices[bit]) == 0) value &= static_cast<uint8_t>(~(1u << bit));
  }
  return value;
}

bool WriteWav(platform::FileSystem& files, const std::filesystem::path& path,
              const std::vector<int16_t>& pcm, int rate_hz, std::ostream& err) {
  const auto file = OpenOutputFile(files, path.string(), err);
  if (!file) return false;
  file->Put(MakeWav(pcm, rate_hz));
  return file->Commit(err);
}

}  // namespace

std::vector<StemVoice> StemVoices(const RegisterLog& log) {
  // One write that turns rhythm on anywhere in the run is enough to add the drum stems.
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
    // Clamping keeps a write stamped past the end from running over the buffer. With 100 samples
    // in total and writes at 10, 10 and 120, the chip generates 10, 0 and then 90 samples.
    const uint64_t until = std::min(write.chip_sample, log.total_chip_samples);
    if (until > at) {
      chip.Generate(samples.data() + at, until - at);
      at = until;
    }
    chip.Write(write.reg, MutedValue(write, voice_mask, rhythm));
  }
  // Sound goes on after the last write, so the remainder has to be generated too.
  if (log.total_chip_samples > at) chip.Generate(samples.data() + at, log.total_chip_samples - at);
  return samples;
}

bool WriteStems(platform::FileSystem& files, const std::string& song_path, const RegisterLog& log,
                const opl2::ChipOptions& chip, const std::vector<int16_t>& mix, int rate_hz,
                const std::string& directory, std::ostream& err) {
  std::error_code failure;
  std::filesystem::create_directories(directory, failure);
  if (failure || !std::filesystem::is_directory(directory)) {
    err << "wavelorn render: cannot make the directory " << directory << '\n';
    return false;
  }
  const std::filesystem::path dir(directory);
  const std::vector<StemVoice> voices = StemVoices(log);
  // A song kept in DIR under one of the stems' names must not be written over.
  const platform::FileStatus song = files.Status(song_path);
  // All names are checked before the first write, including stems that may later be skipped as
  // silent.
  std::vector<std::string> names = {"mix.wav"};
  for (const StemVoice& voice : voices) names.push_back(voice.file_name);
  for (const std::string& name : names) {
    const platform::FileStatus stem = files.Status((dir / name).string());
    // Comparing identities rather than paths catches a song reached by a different spelling.
    if (song.exists && stem.exists && stem.identity == song.identity) {
      err << "wavelorn render: --stems " << (dir / name).string()
          << " is the song itself; name another directory\n";
      return false;
    }
  }
  if (!WriteWav(files, dir / "mix.wav", mix, rate_hz, err)) return false;
  for (const StemVoice& voice : voices) {
    const std::vector<int16_t> alone = ReplayVoices(log, chip, voice.voice_mask);
    // Silence is judged on the chip's own samples, before resampling; a single nonzero sample
    // keeps the stem.
    if (voice.only_if_heard &&
        std::all_of(alone.begin(), alone.end(), [](int16_t s) { return s == 0; }))
      continue;
    // The resampler is linear and its length depends only on the input's, so the stems
    // stay aligned with the mix sample for sample.
    if (!WriteWav(files, dir / voice.file_name, ResampleFromChip(alone, rate_hz), rate_hz, err))
      return false;
  }
  return true;
}

}  // namespace wavelorn::sound
