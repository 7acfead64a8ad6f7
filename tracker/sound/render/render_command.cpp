#include "tracker/sound/render/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>

#include "converter/dfm.h"
#include "platform/cp437.h"
#include "platform/error_number.h"
#include "platform/host/host_files.h"
#include "platform/opl_registers.h"
#include "song/converter_link.h"
#include "song/hsc_file.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/output_file.h"
#include "tracker/sound/render/output_paths.h"
#include "tracker/sound/render/render_arguments.h"
#include "tracker/sound/render/render_report.h"
#include "tracker/sound/render/stems.h"
#include "tracker/sound/render/wav_finish.h"

namespace wavelorn::sound {
namespace {

// The title as text for a tag: its code page 437 bytes up to the padding, as the
// characters the tracker's screen shows for them. Control codes are dropped: the screen
// draws them as glyphs, but in a tag a player would take them for line breaks, bells or
// worse.
std::string TitleForTag(const std::string& title) {
  std::string text;
  for (char ch : title) {
    const auto code = static_cast<uint8_t>(ch);
    if (code == 0) break;
    if (code < 0x20 || code == 0x7F) continue;
    text += platform::Cp437ToUtf8(code);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

constexpr const char* kAllWaveformsNote =
    "Rendered with --all-waveforms: the waveforms sound as on an OPL3 card.";

// The capture files of a run: the VGM up to the plan's end for it, the DRO once through,
// and the chip when the run is the one that sounds.
class CaptureRun : public EngineObserver {
 public:
  CaptureRun(const RenderPlan& plan, ByteOutput* vgm, ByteOutput* dro, ChipPlayer* chip,
             bool all_waveforms)
      : plan_(plan), chip_(chip), all_waveforms_(all_waveforms) {
    if (vgm != nullptr) vgm_.emplace(*vgm, plan.loop);
    if (dro != nullptr) dro_.emplace(*dro);
  }
  void Write(const TimedWrite& write) override {
    if (chip_ != nullptr) chip_->Write(write);
    // A player of the capture files plays a YM3812 as it is: the enable bit makes it
    // sound the waveforms the render's chip sounded without it.
    TimedWrite captured = write;
    if (all_waveforms_ && captured.reg == platform::opl::kTestRegister)
      captured.value |= platform::opl::kWaveformSelectEnableBit;
    if (vgm_ && write.chip_sample < plan_.vgm_samples) vgm_->Write(captured);
    if (dro_ && write.chip_sample < plan_.once_through_samples) dro_->Write(captured);
  }
  bool Continue(uint64_t /*chip_sample*/) override { return !should_stop || !should_stop(); }
  void End() {
    if (vgm_) vgm_->End(plan_.vgm_samples);
    if (dro_) dro_->End(plan_.once_through_samples);
  }
  // Asked once a row; true ends the run.
  std::function<bool()> should_stop;
  const VgmCommands* vgm() const { return vgm_ ? &*vgm_ : nullptr; }
  const DroCommands* dro() const { return dro_ ? &*dro_ : nullptr; }

 private:
  const RenderPlan& plan_;
  ChipPlayer* chip_;
  bool all_waveforms_;
  std::optional<VgmCommands> vgm_;
  std::optional<DroCommands> dro_;
};

// The song from the file platform, with the limits the tracker's loader uses: a
// directory, a device or a pipe is refused rather than read.
bool ReadSong(platform::FileSystem& files, const std::string& path, song::Song& song,
              std::ostream& err) {
  std::vector<uint8_t> bytes;
  const size_t longest = std::max(song::kLongestSongFileBytes, converter::kLongestDfmFileBytes);
  if (const platform::ErrorNumber error = files.ReadFile(path, longest, bytes)) {
    err << "wavelorn render: cannot read " << path << ": "
        << platform::ReadErrorWords(files, path, error) << '\n';
    return false;
  }
  // Only the start of a longer file was read: it cannot be a song as a whole.
  if (const uint64_t size = files.Status(path).size_bytes; size > longest) {
    err << "wavelorn render: cannot read " << path << ": not a song: "
        << platform::SizeWords(size) << " is larger than any HSC or DFM file\n";
    return false;
  }
  if (song::HasDfmSignature(bytes)) {
    song.SongTitle.clear();
    converter::ConvertDfm(bytes, song, {});
    song.FormatDescription = std::string(song::kDfmDescription);
  } else {
    song::ReadSongFile(song, bytes);
  }
  return true;
}

// Every output against the song and every other, the stems one by one, before anything
// is written.
bool OutputsAreDistinct(platform::HostFileSystem& files, const std::vector<StemVoice>& stem_voices,
                        const RenderArguments& parsed, std::ostream& err) {
  std::vector<RenderName> names;
  if (!parsed.wav_path.empty()) names.push_back({"-o", parsed.wav_path});
  if (!parsed.vgm_path.empty()) names.push_back({"--vgm", parsed.vgm_path});
  if (!parsed.dro_path.empty()) names.push_back({"--dro", parsed.dro_path});
  if (!parsed.stems_directory.empty()) {
    const std::filesystem::path dir(parsed.stems_directory);
    names.push_back({"--stems", parsed.stems_directory});
    names.push_back({"--stems", (dir / "mix.wav").string()});
    for (const StemVoice& voice : stem_voices)
      names.push_back({"--stems", (dir / voice.file_name).string()});
  }
  return NamesAreDistinct(files, parsed.song_path, names, err);
}

// A WAV of S seconds at the asked rate must fit the format's 32-bit sizes; said before
// anything is read or written.
bool WavLengthFits(const RenderArguments& parsed, std::ostream& err) {
  if (!parsed.seconds ||
      std::llround(*parsed.seconds * parsed.rate_hz) <= static_cast<long long>(kMostWavFrames))
    return true;
  err << "wavelorn render: " << *parsed.seconds << " seconds at " << parsed.rate_hz
      << " Hz pass the 4 GB a WAV file can hold; at most "
      << static_cast<long long>(kMostWavFrames / static_cast<uint64_t>(parsed.rate_hz))
      << " seconds at this rate\n";
  return false;
}

RenderOptions OptionsFor(const RenderArguments& parsed) {
  RenderOptions options;
  options.stop_at_wrap = !parsed.seconds;
  options.chip.waveforms_always_enabled = parsed.all_waveforms;
  if (parsed.seconds) options.max_seconds = *parsed.seconds;
  return options;
}

// A bar on the terminal that shows how far a long run has come; nothing when the
// errors go to a file or a pipe, which would fill with it.
class ProgressBar {
 public:
  explicit ProgressBar(std::ostream& err) : err_(err), shown_(isatty(STDERR_FILENO) != 0) {}
  std::function<void(double)> Reporter() {
    if (!shown_) return {};
    return [this](double fraction) {
      const int percent = static_cast<int>(fraction * 100);
      if (percent == shown_percent_) return;
      shown_percent_ = percent;
      const int filled = percent / 5;
      err_ << "\rrendering [" << std::string(filled, '#') << std::string(20 - filled, '.') << "] "
           << percent << "%" << std::flush;
    };
  }
  // Ends the bar's line, when a run drew one.
  void Done() {
    if (shown_ && shown_percent_ != -1) err_ << '\n';
    shown_percent_ = -1;
  }

 private:
  std::ostream& err_;
  bool shown_;
  int shown_percent_ = -1;
};

// The files of the plain render: the WAV, and the capture files when asked for.
struct RenderFiles {
  std::unique_ptr<OutputFile> wav, vgm, dro;
  bool failed() const {
    return (wav && wav->failed()) || (vgm && vgm->failed()) || (dro && dro->failed());
  }
  bool Commit(std::ostream& err) const {
    return (!wav || wav->Commit(err)) && (!vgm || vgm->Commit(err)) && (!dro || dro->Commit(err));
  }
};

// Made before the long run, so that an output that cannot be written fails at once.
std::optional<RenderFiles> OpenRenderFiles(platform::FileSystem& files,
                                           const RenderArguments& parsed, std::ostream& err) {
  RenderFiles opened;
  if (!parsed.wav_path.empty() && !(opened.wav = OpenOutputFile(files, parsed.wav_path, err)))
    return std::nullopt;
  if (!parsed.vgm_path.empty() && !(opened.vgm = OpenOutputFile(files, parsed.vgm_path, err)))
    return std::nullopt;
  if (!parsed.dro_path.empty() && !(opened.dro = OpenOutputFile(files, parsed.dro_path, err)))
    return std::nullopt;
  return opened;
}

// The chip sample the run of the plain render ends at: the VGM may go on past once
// through; without one the run ends there.
uint64_t RunEnd(const RenderPlan& plan, const RenderArguments& parsed) {
  return parsed.vgm_path.empty() ? plan.once_through_samples : plan.vgm_samples;
}

// The capture files' headers state their sizes: a run of the engine alone counts them.
struct CaptureCounts {
  CaptureCounts(const song::Song& song, const RenderPlan& plan, const RenderArguments& parsed)
      : run(plan, parsed.vgm_path.empty() ? nullptr : &vgm_bytes,
            parsed.dro_path.empty() ? nullptr : &dro_bytes, nullptr, parsed.all_waveforms) {
    if (parsed.vgm_path.empty() && parsed.dro_path.empty()) return;
    PlayEngine(song, RunEnd(plan, parsed), run);
    run.End();
  }
  CountingOutput vgm_bytes, dro_bytes;
  CaptureRun run;
};

// The WAV's sound as the run makes it: the chip, the resampler and the finish, into the
// file. The chip plays on past the song's end for the tail.
struct WavChain {
  WavChain(OutputFile& file, const opl2::ChipOptions& chip, const WavFinish& finish,
           uint64_t frames, int rate_hz)
      : data(file),
        finished(finish, frames, data),
        resampler(rate_hz, frames, finished),
        player(chip, finish.release_sample, finish.chip_end_sample, resampler) {}
  void Finish() {
    player.Finish();
    resampler.Finish();
  }
  WavData data;
  FinishedSamples finished;
  ChipResampler resampler;
  ChipPlayer player;
};

// What a plain render wrote, for the lines that say so.
struct PlainWritten {
  std::optional<WrittenWav> wav;
  std::optional<VgmCommands::Sizes> vgm;
  std::optional<DroCommands::Sizes> dro;
};

// The WAV, the VGM and the DRO of one run of the engine into the chip, a piece at a
// time, each committed only when the whole run made it. Without a WAV the chip is not
// played at all.
std::optional<PlainWritten> WritePlainRender(RenderFiles* outputs, const song::Song& song,
                                             const RenderArguments& parsed,
                                             const RenderOptions& options, const RenderPlan& plan,
                                             const WavFinish& finish, uint64_t song_frames,
                                             ProgressBar& progress, std::ostream& err) {
  const uint64_t frames = finish.Frames(song_frames);
  const CaptureCounts counted(song, plan, parsed);

  if (outputs->wav) outputs->wav->Put(WavHeader(frames, parsed.rate_hz));
  const std::vector<uint8_t> tag =
      VgmTag(TitleForTag(song.SongTitle), parsed.all_waveforms ? kAllWaveformsNote : "");
  if (outputs->vgm)
    outputs->vgm->Put(VgmHeader(counted.run.vgm()->sizes(), plan.loop.has_loop, tag.size()));
  if (outputs->dro) outputs->dro->Put(DroHeader(counted.run.dro()->sizes()));

  std::optional<WavChain> wav;
  if (outputs->wav) wav.emplace(*outputs->wav, options.chip, finish, frames, parsed.rate_hz);
  CaptureRun run(plan, outputs->vgm.get(), outputs->dro.get(), wav ? &wav->player : nullptr,
                 parsed.all_waveforms);
  run.should_stop = [&] { return outputs->failed(); };
  PlayEngine(song, RunEnd(plan, parsed), run, progress.Reporter());
  progress.Done();
  // A file that failed on the way is reported as it commits; the rest need not be made.
  if (!outputs->failed()) {
    if (wav) wav->Finish();
    run.End();
    if (outputs->vgm) outputs->vgm->Put(tag);
  }
  // The second run must have made what the first one counted, or the headers would lie.
  if (!outputs->failed() &&
      ((outputs->vgm && !(run.vgm()->sizes() == counted.run.vgm()->sizes())) ||
       (outputs->dro && !(run.dro()->sizes() == counted.run.dro()->sizes())))) {
    err << "wavelorn render: the capture files came out unlike their count; nothing written\n";
    return std::nullopt;
  }
  if (!outputs->Commit(err)) return std::nullopt;
  PlainWritten written;
  if (wav)
    written.wav = WrittenWav{parsed.wav_path, frames, parsed.rate_hz, wav->finished.peak(),
                             wav->finished.clipped()};
  if (outputs->vgm) written.vgm = run.vgm()->sizes();
  if (outputs->dro) written.dro = run.dro()->sizes();
  return written;
}

// What the user should know of a render that ran into a limit.
void ReportLimits(const RenderPlan& plan, const RenderOptions& options,
                  const RenderArguments& parsed, std::ostream& err) {
  if (!plan.wrapped && options.stop_at_wrap) {
    err << "wavelorn render: the song never returned to its start; stopped after "
        << options.max_seconds << " seconds\n";
  }
  if (plan.loop_not_found && !parsed.vgm_path.empty()) {
    err << "wavelorn render: no pass of the song started as an earlier one did within "
        << kMostLoopPasses << " passes or " << kLongestLoopSearchSeconds / 60
        << " minutes; the VGM plays it once and does not loop\n";
  }
}

}  // namespace

int RenderCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseRenderArguments(args, err);
  if (!parsed) return 2;
  if (parsed->help) {
    out << kRenderHelp;
    return 0;
  }
  if (parsed->version) {
    out << "wavelorn " WAVELORN_VERSION "\n";
    return 0;
  }
  if (!WavLengthFits(*parsed, err)) return 2;
  const RenderOptions options = OptionsFor(*parsed);

  platform::HostFileSystem files;
  auto song = std::make_unique<song::Song>();
  if (!ReadSong(files, parsed->song_path, *song, err)) return 1;
  const RenderPlan plan = PlanRender(*song, options);
  // The voices the stems will have, from a run of the engine alone.
  const std::vector<StemVoice> stem_voices = parsed->stems_directory.empty()
                                                 ? std::vector<StemVoice>()
                                                 : StemVoicesOfRun(*song, plan);
  if (!OutputsAreDistinct(files, stem_voices, *parsed, err)) return 2;
  std::optional<RenderFiles> outputs;
  if (!parsed->wav_path.empty() || !parsed->vgm_path.empty() || !parsed->dro_path.empty()) {
    outputs = OpenRenderFiles(files, *parsed, err);
    if (!outputs) return 1;
  }
  // The plain WAV, its finish and the stems are of one length.
  const uint64_t song_frames = WavFrames(options, plan, parsed->rate_hz);

  ProgressBar progress(err);
  WavFinish finish;
  if (parsed->writes_wav()) {
    const WavRequest request{.tail = !parsed->no_tail && !parsed->seconds,
                             .fade = !parsed->no_tail,
                             .gain_db = parsed->gain_db,
                             .normalize = parsed->normalize};
    finish = PlanWavFinish(*song, plan, options.chip, parsed->rate_hz, song_frames, request,
                           progress.Reporter());
    progress.Done();
  }
  if (!parsed->stems_directory.empty()) {
    const auto stems = WriteStems(files, *song, options.chip, plan, finish,
                                  {parsed->stems_directory, parsed->rate_hz, parsed->all_stems,
                                   song_frames, stem_voices},
                                  err, progress.Reporter());
    progress.Done();
    if (!stems) return 1;
    for (const WrittenWav& wav : stems->files) SayWav(out, wav, finish);
    SaySilentStems(out, parsed->stems_directory, stems->silent);
  }
  if (outputs) {
    const auto written = WritePlainRender(&*outputs, *song, *parsed, options, plan, finish,
                                          song_frames, progress, err);
    if (!written) return 1;
    if (written->wav) SayWav(out, *written->wav, finish);
    if (written->vgm) SayVgm(out, parsed->vgm_path, *written->vgm, plan.loop.has_loop);
    if (written->dro) SayDro(out, parsed->dro_path, *written->dro);
  }
  ReportLimits(plan, options, *parsed, err);
  return 0;
}

}  // namespace wavelorn::sound
