#include "tracker/sound/render/render_command.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "converter/dfm.h"
#include "platform/error_number.h"
#include "platform/host/host_files.h"
#include "song/converter_link.h"
#include "song/hsc_file.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/output_file.h"
#include "tracker/sound/render/render_arguments.h"
#include "tracker/sound/render/stems.h"

namespace wavelorn::sound {
namespace {

// The title as text for a tag: its bytes up to the padding, code page 437 kept as Latin.
std::string TitleForTag(const std::string& title) {
  std::string text;
  for (char ch : title) {
    if (ch == '\0') break;
    const auto byte = static_cast<uint8_t>(ch);
    if (byte < 0x80) {
      text += ch;
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

constexpr uint8_t kTestRegister = 0x01;
constexpr uint8_t kWaveformSelectEnable = 0x20;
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
    if (all_waveforms_ && captured.reg == kTestRegister) captured.value |= kWaveformSelectEnable;
    if (vgm_ && write.chip_sample < plan_.vgm_samples) vgm_->Write(captured);
    if (dro_ && write.chip_sample < plan_.once_through_samples) dro_->Write(captured);
  }
  bool Continue() override { return !should_stop || !should_stop(); }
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
  if (const int error = files.ReadFile(path, longest, bytes)) {
    err << "wavelorn render: cannot read " << path << ": " << FileFailure(error) << '\n';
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

// Refuses outputs that would overwrite the song or each other, however they are named.
bool OutputsAreDistinct(platform::HostFileSystem& files, const RenderArguments& parsed,
                        std::ostream& err) {
  const platform::FileStatus song = files.Status(parsed.song_path);
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!parsed.wav_path.empty()) outputs.emplace_back("-o", parsed.wav_path);
  if (!parsed.vgm_path.empty()) outputs.emplace_back("--vgm", parsed.vgm_path);
  if (!parsed.dro_path.empty()) outputs.emplace_back("--dro", parsed.dro_path);
  for (size_t i = 0; i < outputs.size(); ++i) {
    const platform::FileStatus output = files.Status(outputs[i].second);
    if (output.exists && song.exists && output.identity == song.identity) {
      err << "wavelorn render: " << outputs[i].first << ' ' << outputs[i].second
          << " is the song itself; name another file\n";
      return false;
    }
    for (size_t k = 0; k < i; ++k) {
      const platform::FileStatus other = files.Status(outputs[k].second);
      const std::string host = files.HostPath(outputs[i].second);
      const bool same = (output.exists && other.exists && output.identity == other.identity) ||
                        (!host.empty() && host == files.HostPath(outputs[k].second));
      if (same) {
        err << "wavelorn render: " << outputs[k].first << " and " << outputs[i].first
            << " name the same file\n";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int RenderCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseRenderArguments(args, err);
  if (!parsed) return 2;
  if (parsed->help) {
    out << kRenderHelp;
    return 0;
  }

  RenderOptions options;
  options.stop_at_wrap = !parsed->seconds;
  options.chip.waveforms_always_enabled = parsed->all_waveforms;
  if (parsed->seconds) options.max_seconds = *parsed->seconds;
  if (parsed->seconds &&
      std::llround(*parsed->seconds * parsed->rate_hz) > static_cast<long long>(kMostWavFrames)) {
    err << "wavelorn render: " << *parsed->seconds << " seconds at " << parsed->rate_hz
        << " Hz pass the 4 GB a WAV file can hold; at most "
        << static_cast<long long>(kMostWavFrames / static_cast<uint64_t>(parsed->rate_hz))
        << " seconds at this rate\n";
    return 2;
  }

  platform::HostFileSystem files;
  auto song = std::make_unique<song::Song>();
  if (!ReadSong(files, parsed->song_path, *song, err)) return 1;
  if (!OutputsAreDistinct(files, *parsed, err)) return 2;

  if (!parsed->stems_directory.empty()) {
    // Stems replay the run's writes once per voice, so they take the whole run at once;
    // the run is at most the render's length cap or the --seconds asked for.
    const RenderResult whole = RenderSong(*song, options);
    if (!WriteStems(files, parsed->song_path, whole.log, options.chip,
                    ResampleFromChip(whole.chip_samples, parsed->rate_hz), parsed->rate_hz,
                    parsed->stems_directory, err))
      return 1;
    if (parsed->wav_path.empty()) return 0;
  }

  const RenderPlan plan = PlanRender(*song, options);
  const uint64_t frames = WavFrames(options, plan, parsed->rate_hz);

  // The capture files' headers state their sizes: a run of the engine alone counts them.
  const bool vgm_path_given = !parsed->vgm_path.empty();
  const bool captures = vgm_path_given || !parsed->dro_path.empty();
  CountingOutput vgm_count, dro_count;
  CaptureRun counted(plan, parsed->vgm_path.empty() ? nullptr : &vgm_count,
                     parsed->dro_path.empty() ? nullptr : &dro_count, nullptr,
                     parsed->all_waveforms);
  // The VGM may go on past once through; without one the run ends there.
  const uint64_t run_end = vgm_path_given ? plan.vgm_samples : plan.once_through_samples;
  if (captures) {
    PlayEngine(*song, run_end, counted);
    counted.End();
  }

  // Made before the long run, so that an output that cannot be written fails at once.
  const auto wav = OpenOutputFile(files, parsed->wav_path, err);
  if (!wav) return 1;
  std::unique_ptr<OutputFile> vgm, dro;
  if (vgm_path_given && !(vgm = OpenOutputFile(files, parsed->vgm_path, err))) return 1;
  if (!parsed->dro_path.empty() && !(dro = OpenOutputFile(files, parsed->dro_path, err))) return 1;

  wav->Put(WavHeader(frames, parsed->rate_hz));
  const std::vector<uint8_t> tag =
      VgmTag(TitleForTag(song->SongTitle), parsed->all_waveforms ? kAllWaveformsNote : "");
  if (vgm) vgm->Put(VgmHeader(counted.vgm()->sizes(), plan.loop.has_loop, tag.size()));
  if (dro) dro->Put(DroHeader(counted.dro()->sizes()));

  WavData wav_data(*wav);
  ChipResampler resampler(parsed->rate_hz, frames, wav_data);
  ChipPlayer chip(options.chip, plan.once_through_samples, resampler);
  CaptureRun run(plan, vgm.get(), dro.get(), &chip, parsed->all_waveforms);
  run.should_stop = [&] {
    return wav->failed() || (vgm && vgm->failed()) || (dro && dro->failed());
  };

  const bool show_progress = isatty(STDERR_FILENO) != 0;
  int shown_percent = -1;
  std::function<void(double)> progress;
  if (show_progress) {
    progress = [&](double fraction) {
      const int percent = static_cast<int>(fraction * 100);
      if (percent == shown_percent) return;
      shown_percent = percent;
      const int filled = percent / 5;
      err << "\rrendering [" << std::string(filled, '#') << std::string(20 - filled, '.') << "] "
          << percent << "%" << std::flush;
    };
  }
  PlayEngine(*song, run_end, run, progress);
  if (show_progress) err << '\n';
  // A file that failed on the way is reported as it commits; the rest need not be made.
  if (!run.should_stop()) {
    chip.Finish();
    resampler.Finish();
    run.End();
    if (vgm) vgm->Put(tag);
  }
  // The second run must have made what the first one counted, or the headers would lie.
  if (!run.should_stop() && ((vgm && !(run.vgm()->sizes() == counted.vgm()->sizes())) ||
                             (dro && !(run.dro()->sizes() == counted.dro()->sizes())))) {
    err << "wavelorn render: the capture files came out unlike their count; nothing written\n";
    return 1;
  }
  if (!wav->Commit(err)) return 1;
  if (vgm && !vgm->Commit(err)) return 1;
  if (dro && !dro->Commit(err)) return 1;

  if (!plan.wrapped && options.stop_at_wrap) {
    err << "wavelorn render: the song never returned to its start; stopped after "
        << options.max_seconds << " seconds\n";
  }
  if (plan.loop_not_found && vgm) {
    err << "wavelorn render: no pass of the song started as an earlier one did within "
        << kMostLoopPasses << " passes; the VGM plays it once and does not loop\n";
  }
  return 0;
}

}  // namespace wavelorn::sound
