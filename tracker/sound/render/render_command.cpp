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

namespace wavelorn::sound {
namespace {

constexpr const char* kUsageLine =
    "usage: wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] "
    "[--dro OUT.dro]\n";
constexpr const char* kOptions =
    "\n"
    "Plays an HSC or DFM song through the emulated chip into a 16-bit mono WAV file:\n"
    "once through its sequence until it returns to its start (at most 10 minutes), or\n"
    "for S seconds.\n"
    "\n"
    "  -o OUT.wav     the WAV file to write\n"
    "  --seconds S    render S seconds (above 0, at most 86400) instead of once through\n"
    "  --rate HZ      sample rate of the WAV, 8000 to 192000 (default 48000)\n"
    "  --vgm OUT.vgm  the run's register writes as a VGM file, looping as the tracker does\n"
    "  --dro OUT.dro  the run's register writes as a DOSBox raw OPL capture\n";
constexpr double kLongestSeconds = 24 * 3600.0;
constexpr size_t kFileBlockBytes = 1 << 16;

struct RenderArguments {
  bool help = false;
  std::string song_path;
  std::string wav_path;
  std::optional<double> seconds;
  int rate_hz = 48000;
  std::string vgm_path;
  std::string dro_path;
};

std::optional<RenderArguments> ParseArguments(const std::vector<std::string>& args,
                                              std::ostream& err) {
  RenderArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    }
    const bool has_value = i + 1 < args.size();
    if ((arg == "-o" || arg == "--seconds" || arg == "--rate" || arg == "--vgm" ||
         arg == "--dro") &&
        !has_value) {
      err << "wavelorn render: " << arg << " needs a value\n";
      return std::nullopt;
    }
    if (arg == "-o") {
      parsed.wav_path = args[++i];
    } else if (arg == "--vgm") {
      parsed.vgm_path = args[++i];
    } else if (arg == "--dro") {
      parsed.dro_path = args[++i];
    } else if (arg == "--seconds") {
      char* end = nullptr;
      const double seconds = std::strtod(args[++i].c_str(), &end);
      if (*end != '\0' || !(seconds > 0) || seconds > kLongestSeconds) {
        err << "wavelorn render: --seconds wants a length from above 0 to 86400\n";
        return std::nullopt;
      }
      parsed.seconds = seconds;
    } else if (arg == "--rate") {
      char* end = nullptr;
      const long rate = std::strtol(args[++i].c_str(), &end, 10);
      if (*end != '\0' || rate < 8000 || rate > 192000) {
        err << "wavelorn render: --rate wants a rate from 8000 to 192000 Hz\n";
        return std::nullopt;
      }
      parsed.rate_hz = static_cast<int>(rate);
    } else if (!arg.empty() && arg[0] == '-') {
      err << "wavelorn render: unknown option " << arg << '\n';
      return std::nullopt;
    } else if (parsed.song_path.empty()) {
      parsed.song_path = arg;
    } else {
      err << "wavelorn render: one song at a time\n";
      return std::nullopt;
    }
  }
  if (parsed.song_path.empty()) {
    err << "wavelorn render: SONG is missing\n" << kUsageLine;
    return std::nullopt;
  }
  if (parsed.wav_path.empty()) {
    err << "wavelorn render: -o OUT.wav is missing\n" << kUsageLine;
    return std::nullopt;
  }
  return parsed;
}

std::string ReadFailure(int error) {
  switch (error) {
    case platform::kFileNotFound:
      return "no such file";
    case platform::kPathNotFound:
      return "no such directory";
    case platform::kPermissionDenied:
      return "permission denied";
    case platform::kPathFileAccessError:
      return "not a plain file (a directory, a device or a pipe)";
    default:
      return "error " + std::to_string(error);
  }
}

std::string WriteFailure(int error) {
  switch (error) {
    case platform::kPathNotFound:
    case platform::kFileNotFound:
      return "no such directory";
    case platform::kPermissionDenied:
      return "permission denied";
    case platform::kDiskFull:
      return "the disk is full";
    case platform::kPathFileAccessError:
      return "a directory or not a plain file";
    default:
      return "error " + std::to_string(error);
  }
}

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

// One output file: written in blocks to a scratch file that replaces the target only
// once it is complete. The first failure is kept and ends the render.
class OutputFile : public ByteOutput {
 public:
  OutputFile(std::string path, std::unique_ptr<platform::FileWriter> writer)
      : path_(std::move(path)), writer_(std::move(writer)) {
    buffer_.reserve(kFileBlockBytes);
  }
  void Put(std::span<const uint8_t> bytes) override {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kFileBlockBytes) Flush();
  }
  void Put(const std::vector<uint8_t>& bytes) { Put(std::span(bytes)); }
  std::vector<uint8_t>& buffer() { return buffer_; }
  void Flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = writer_->Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  bool failed() const { return error_ != 0; }
  // Flushes and commits; says on `err` why it could not.
  bool Commit(std::ostream& err) {
    Flush();
    if (error_ == 0) error_ = writer_->Commit();
    if (error_ != 0)
      err << "wavelorn render: cannot write " << path_ << ": " << WriteFailure(error_) << '\n';
    return error_ == 0;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::unique_ptr<platform::FileWriter> writer_;
  std::vector<uint8_t> buffer_;
  int error_ = 0;
};

// Samples into a WAV file's data.
class WavData : public SampleSink {
 public:
  explicit WavData(OutputFile& file) : file_(file) {}
  void Samples(std::span<const int16_t> samples) override {
    AppendWavSamples(samples, file_.buffer());
    if (file_.buffer().size() >= kFileBlockBytes) file_.Flush();
  }

 private:
  OutputFile& file_;
};

// The capture files of a run: the VGM up to the plan's end for it, the DRO once through,
// and the chip when the run is the one that sounds.
class CaptureRun : public EngineObserver {
 public:
  CaptureRun(const RenderPlan& plan, ByteOutput* vgm, ByteOutput* dro, ChipPlayer* chip)
      : plan_(plan), chip_(chip) {
    if (vgm != nullptr) vgm_.emplace(*vgm, plan.loop);
    if (dro != nullptr) dro_.emplace(*dro);
  }
  void Write(const TimedWrite& write) override {
    if (chip_ != nullptr) chip_->Write(write);
    if (vgm_ && write.chip_sample < plan_.vgm_samples) vgm_->Write(write);
    if (dro_ && write.chip_sample < plan_.once_through_samples) dro_->Write(write);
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
    err << "wavelorn render: cannot read " << path << ": " << ReadFailure(error) << '\n';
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
  std::vector<std::pair<std::string, std::string>> outputs = {{"-o", parsed.wav_path}};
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

std::unique_ptr<OutputFile> OpenOutput(platform::FileSystem& files, const std::string& path,
                                       std::ostream& err) {
  if (path.empty()) return nullptr;
  std::unique_ptr<platform::FileWriter> writer;
  if (const int error = files.CreateWriter(path, writer)) {
    err << "wavelorn render: cannot write " << path << ": " << WriteFailure(error) << '\n';
    return nullptr;
  }
  return std::make_unique<OutputFile>(path, std::move(writer));
}

}  // namespace

int RenderCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const auto parsed = ParseArguments(args, err);
  if (!parsed) return 2;
  if (parsed->help) {
    out << kUsageLine << kOptions;
    return 0;
  }

  RenderOptions options;
  options.stop_at_wrap = !parsed->seconds;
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

  const RenderPlan plan = PlanRender(*song, options);
  const uint64_t frames = WavFrames(options, plan, parsed->rate_hz);

  // The capture files' headers state their sizes: a run of the engine alone counts them.
  const bool captures = !parsed->vgm_path.empty() || !parsed->dro_path.empty();
  CountingOutput vgm_count, dro_count;
  CaptureRun counted(plan, parsed->vgm_path.empty() ? nullptr : &vgm_count,
                     parsed->dro_path.empty() ? nullptr : &dro_count, nullptr);
  if (captures) {
    PlayEngine(*song, plan.vgm_samples, counted);
    counted.End();
  }

  const auto wav = OpenOutput(files, parsed->wav_path, err);
  if (!wav) return 1;
  const auto vgm = OpenOutput(files, parsed->vgm_path, err);
  if (!parsed->vgm_path.empty() && !vgm) return 1;
  const auto dro = OpenOutput(files, parsed->dro_path, err);
  if (!parsed->dro_path.empty() && !dro) return 1;

  wav->Put(WavHeader(frames, parsed->rate_hz));
  const std::vector<uint8_t> tag = VgmTag(TitleForTag(song->SongTitle));
  if (vgm) vgm->Put(VgmHeader(counted.vgm()->sizes(), plan.loop.has_loop, tag.size()));
  if (dro) dro->Put(DroHeader(counted.dro()->sizes()));

  WavData wav_data(*wav);
  ChipResampler resampler(parsed->rate_hz, frames, wav_data);
  ChipPlayer chip(options.chip, plan.once_through_samples, resampler);
  CaptureRun run(plan, vgm.get(), dro.get(), &chip);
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
  PlayEngine(*song, plan.vgm_samples, run, progress);
  if (show_progress) err << '\n';
  chip.Finish();
  resampler.Finish();
  run.End();
  if (vgm) vgm->Put(tag);
  // The second run must have made what the first one counted, or the headers would lie.
  if ((vgm && !(run.vgm()->sizes() == counted.vgm()->sizes())) ||
      (dro && !(run.dro()->sizes() == counted.dro()->sizes()))) {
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
