#include "tracker/sound/render/stems.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/opl_registers.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/output_file.h"
#include "tracker/sound/render/wav_finish.h"

namespace wavelorn::sound {
namespace {

namespace opl = platform::opl;

// The rhythm register's key bits, bit 0 first.
constexpr uint32_t kRhythmKeyVoices[opl::kDrumKeyBits] = {kVoiceHiHat, kVoiceCymbal, kVoiceTomTom,
                                                          kVoiceSnareDrum, kVoiceBassDrum};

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
  const int channel = write.reg - opl::kKeyOnBlockGroup;
  if (channel >= 0 && channel < opl::kChannelCount &&
      (voice_mask & VoicesKeyedByChannel(channel, rhythm)) == 0)
    value &= static_cast<uint8_t>(~opl::kKeyOnBit);
  if (write.reg == opl::kRhythmRegister) {
    rhythm = (value & opl::kRhythmOnBit) != 0;
    for (int bit = 0; bit < opl::kDrumKeyBits; ++bit)
      if ((voice_mask & kRhythmKeyVoices[bit]) == 0) value &= static_cast<uint8_t>(~(1u << bit));
  }
  return value;
}

bool IsRhythmOn(const TimedWrite& write) {
  return write.reg == opl::kRhythmRegister && (write.value & opl::kRhythmOnBit) != 0;
}

// One voice's chip: the run's writes with the key-on bits of the other voices cleared.
class VoiceChip {
 public:
  VoiceChip(const opl2::ChipOptions& options, uint32_t voice_mask, uint64_t end_sample,
            SampleSink& out)
      : VoiceChip(options, voice_mask, end_sample, end_sample, out) {}
  VoiceChip(const opl2::ChipOptions& options, uint32_t voice_mask, uint64_t release_sample,
            uint64_t end_sample, SampleSink& out)
      : voice_mask_(voice_mask), chip_(options, release_sample, end_sample, out) {}
  void Write(TimedWrite write) {
    write.value = MutedValue(write, voice_mask_, rhythm_);
    chip_.Write(write);
  }
  void Finish() { chip_.Finish(); }

 private:
  uint32_t voice_mask_;
  bool rhythm_ = false;
  ChipPlayer chip_;
};

// Whether the run turns rhythm mode on before end_sample: that decides the stems there
// are, which must be known before the files are opened. The engine alone, so it costs
// little, and it stops at the first sign.
bool RunTurnsRhythmOn(const song::Song& song, uint64_t end_sample) {
  struct Watch : EngineObserver {
    void Write(const TimedWrite& write) override {
      found = found || (write.chip_sample < end && IsRhythmOn(write));
    }
    bool Continue(uint64_t /*chip_sample*/) override { return !found; }
    uint64_t end = 0;
    bool found = false;
  } watch;
  watch.end = end_sample;
  PlayEngine(song, end_sample, watch);
  return watch.found;
}

// Hands the chip's samples on to a stem's resampler, noting whether any of them was
// other than silence. Silence before the first sound is only counted, and handed on
// when sound follows: a stem that stays silent throughout (a channel the song leaves
// unused) then costs no resampling, since silence resamples to silence.
class StemInput : public SampleSink {
 public:
  explicit StemInput(SampleSink& out) : out_(out) {}
  void Samples(std::span<const int16_t> samples) override {
    if (!heard_) {
      if (std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; })) {
        held_back_ += samples.size();
        return;
      }
      heard_ = true;
      HandOnSilence(out_, held_back_);
    }
    out_.Samples(samples);
  }
  bool heard() const { return heard_; }

  // `count` samples of silence, a piece at a time.
  static void HandOnSilence(SampleSink& out, uint64_t count) {
    const std::vector<int16_t> silence(static_cast<size_t>(std::min<uint64_t>(count, 8192)));
    while (count > 0) {
      const auto piece = static_cast<size_t>(std::min<uint64_t>(count, silence.size()));
      out.Samples(std::span(silence).first(piece));
      count -= piece;
    }
  }

 private:
  SampleSink& out_;
  bool heard_ = false;
  uint64_t held_back_ = 0;
};

// One WAV of the stems as the run makes it: chip-rate samples in, the file's rate out,
// finished as every WAV of the render is. The resampler is linear and its length depends
// only on the input's, so every stem stays aligned with the mix sample for sample.
class StemFile {
 public:
  StemFile(std::unique_ptr<OutputFile> file, const WavFinish& finish, uint64_t frames, int rate_hz)
      : file_(std::move(file)),
        frames_(frames),
        rate_hz_(rate_hz),
        data_(*file_),
        finished_(finish, frames, data_),
        resampler_(rate_hz, frames, finished_),
        input_(resampler_) {
    file_->Put(WavHeader(frames, rate_hz));
  }
  SampleSink& input() { return input_; }
  // A stem that stays silent is made only when it is to be kept.
  void Finish(bool kept) {
    if (input_.heard()) {
      resampler_.Finish();
    } else if (kept) {
      StemInput::HandOnSilence(finished_, frames_);
    }
  }
  bool heard() const { return input_.heard(); }
  bool failed() const { return file_->failed(); }
  bool Commit(std::ostream& err) { return file_->Commit(err); }
  WrittenWav Written() const {
    return {file_->path(), frames_, rate_hz_, finished_.peak(), finished_.clipped()};
  }

 private:
  std::unique_ptr<OutputFile> file_;
  uint64_t frames_;
  int rate_hz_;
  WavData data_;
  FinishedSamples finished_;
  ChipResampler resampler_;
  StemInput input_;
};

struct VoiceStem {
  VoiceStem(const StemVoice& voice_, std::unique_ptr<OutputFile> file_, const WavFinish& finish,
            uint64_t frames, int rate_hz, const opl2::ChipOptions& options)
      : voice(voice_),
        file(std::move(file_), finish, frames, rate_hz),
        chip(options, voice.voice_mask, finish.release_sample, finish.chip_end_sample,
             file.input()) {}
  StemVoice voice;
  StemFile file;
  VoiceChip chip;
};

// The mix and every voice, fed by one run of the engine.
class StemsRun : public EngineObserver {
 public:
  StemsRun(std::unique_ptr<OutputFile> mix_file, const WavFinish& finish, uint64_t frames,
           int rate_hz, const opl2::ChipOptions& options, bool all_stems)
      : mix_file_(std::move(mix_file), finish, frames, rate_hz),
        mix_chip_(options, finish.release_sample, finish.chip_end_sample, mix_file_.input()),
        all_stems_(all_stems) {}
  void Add(std::unique_ptr<VoiceStem> voice) { voices_.push_back(std::move(voice)); }
  void Write(const TimedWrite& write) override {
    mix_chip_.Write(write);
    for (const auto& voice : voices_) voice->chip.Write(write);
  }
  bool Continue(uint64_t /*chip_sample*/) override { return !Failed(); }
  // Ends every file, and commits them all only when none failed; otherwise says why the
  // first that failed did, and the scratch files go with the run.
  bool Finish(std::ostream& err) {
    if (!Failed()) {
      mix_chip_.Finish();
      mix_file_.Finish(true);
      for (const auto& voice : voices_) {
        voice->chip.Finish();
        voice->file.Finish(Kept(*voice));
      }
    }
    if (Failed()) {
      if (mix_file_.failed()) return mix_file_.Commit(err);
      for (const auto& voice : voices_)
        if (voice->file.failed()) return voice->file.Commit(err);
    }
    if (!mix_file_.Commit(err)) return false;
    for (const auto& voice : voices_) {
      if (Kept(*voice) && !voice->file.Commit(err)) return false;
    }
    return true;
  }
  // The files written, the mix first; and the names of those left out, silent.
  std::vector<WrittenWav> Written() const {
    std::vector<WrittenWav> written = {mix_file_.Written()};
    for (const auto& voice : voices_)
      if (Kept(*voice)) written.push_back(voice->file.Written());
    return written;
  }
  std::vector<std::string> Silent() const {
    std::vector<std::string> silent;
    for (const auto& voice : voices_)
      if (!Kept(*voice)) silent.push_back(voice->voice.file_name);
    return silent;
  }

 private:
  // Channels 7-9 of a song that plays rhythm are kept only when heard, even with
  // --all-stems: the drums have their own stems.
  bool Kept(const VoiceStem& voice) const {
    return voice.file.heard() || (all_stems_ && !voice.voice.only_if_heard);
  }
  bool Failed() const {
    return mix_file_.failed() || std::any_of(voices_.begin(), voices_.end(),
                                             [](const auto& v) { return v->file.failed(); });
  }

  StemFile mix_file_;
  ChipPlayer mix_chip_;
  bool all_stems_;
  std::vector<std::unique_ptr<VoiceStem>> voices_;
};

bool MakeDirectory(const std::string& directory, std::ostream& err) {
  std::error_code failure;
  std::filesystem::create_directories(directory, failure);
  if (failure || !std::filesystem::is_directory(directory)) {
    err << "wavelorn render: cannot make the directory " << directory << '\n';
    return false;
  }
  return true;
}

}  // namespace

std::vector<StemVoice> StemVoices(bool rhythm) {
  std::vector<StemVoice> voices;
  for (int channel = 0; channel < opl::kChannelCount; ++channel) {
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

std::vector<StemVoice> StemVoices(const RegisterLog& log) {
  return StemVoices(std::any_of(log.writes.begin(), log.writes.end(), IsRhythmOn));
}

std::vector<int16_t> ReplayVoices(const RegisterLog& log, const opl2::ChipOptions& options,
                                  uint32_t voice_mask) {
  std::vector<int16_t> samples;
  samples.reserve(log.total_chip_samples);
  MemorySamples sink(samples);
  VoiceChip chip(options, voice_mask, log.total_chip_samples, sink);
  for (const TimedWrite& write : log.writes) chip.Write(write);
  chip.Finish();
  return samples;
}

std::vector<StemVoice> StemVoicesOfRun(const song::Song& song, const RenderPlan& plan) {
  return StemVoices(RunTurnsRhythmOn(song, plan.once_through_samples));
}

std::optional<StemsWritten> WriteStems(platform::FileSystem& files, const song::Song& song,
                                       const opl2::ChipOptions& chip, const RenderPlan& plan,
                                       const WavFinish& finish, const StemsRequest& request,
                                       std::ostream& err,
                                       const std::function<void(double fraction)>& progress) {
  if (!MakeDirectory(request.directory, err)) return std::nullopt;
  const uint64_t end = plan.once_through_samples;
  // Of the plain WAV's length, so that the mix is that WAV.
  const uint64_t frames = finish.Frames(request.song_frames);
  auto mix_file = OpenOutputFileInFolder(files, request.directory, "mix.wav", err);
  if (!mix_file) return std::nullopt;
  StemsRun run(std::move(mix_file), finish, frames, request.rate_hz, chip, request.all_stems);
  for (const StemVoice& voice : request.voices) {
    auto file = OpenOutputFileInFolder(files, request.directory, voice.file_name, err);
    if (!file) return std::nullopt;
    run.Add(
        std::make_unique<VoiceStem>(voice, std::move(file), finish, frames, request.rate_hz, chip));
  }
  PlayEngine(song, end, run, progress);
  if (!run.Finish(err)) return std::nullopt;
  return StemsWritten{run.Written(), run.Silent()};
}

}  // namespace wavelorn::sound
