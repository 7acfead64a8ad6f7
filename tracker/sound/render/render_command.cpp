#include "tracker/sound/render/render_command.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "converter/dfm.h"
#include "song/hsc_file.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/capture/wav.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/stems.h"

namespace wavelorn::sound {
namespace {

struct RenderArguments {
  std::string song_path;
  std::string wav_path;
  std::optional<double> seconds;
  int rate_hz = 48000;
  std::string vgm_path;
  std::string dro_path;
  std::string stems_directory;
};

std::optional<RenderArguments> ParseArguments(const std::vector<std::string>& args,
                                              std::ostream& err) {
  RenderArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if ((arg == "-o" || arg == "--seconds" || arg == "--rate" || arg == "--vgm" || arg == "--dro" ||
         arg == "--stems") &&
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
    } else if (arg == "--stems") {
      parsed.stems_directory = args[++i];
    } else if (arg == "--seconds") {
      char* end = nullptr;
      const double seconds = std::strtod(args[++i].c_str(), &end);
      if (*end != '\0' || !(seconds > 0) || seconds > 24 * 3600.0) {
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
  if (parsed.song_path.empty() || (parsed.wav_path.empty() && parsed.stems_directory.empty())) {
    err << "usage: wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] "
           "[--dro OUT.dro] [--stems DIR]\n";
    return std::nullopt;
  }
  return parsed;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "wavelorn render: cannot read " << path << ": " << std::strerror(errno) << '\n';
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    err << "wavelorn render: cannot read " << path << '\n';
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::ostream& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    err << "wavelorn render: cannot write " << path << ": " << std::strerror(errno) << '\n';
    return false;
  }
  return true;
}

bool IsDfm(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 'D' && bytes[1] == 'F' && bytes[2] == 'M' &&
         bytes[3] == 26;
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

}  // namespace

int RenderCommandLine(const std::vector<std::string>& args, std::ostream& /*out*/,
                      std::ostream& err) {
  const auto parsed = ParseArguments(args, err);
  if (!parsed) return 2;

  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(parsed->song_path, bytes, err)) return 1;
  auto song = std::make_unique<song::Song>();
  if (IsDfm(bytes)) {
    song->SongTitle.clear();
    converter::ConvertDfm(bytes, *song, {});
    song->FormatDescription = std::string(song::kDfmDescription);
  } else {
    song::ReadSongFile(*song, bytes);
  }

  RenderOptions options;
  options.stop_at_wrap = !parsed->seconds;
  if (parsed->seconds) options.max_seconds = *parsed->seconds;
  const bool show_progress = isatty(STDERR_FILENO) != 0;
  int shown_percent = -1;
  if (show_progress) {
    options.progress = [&](double fraction) {
      const int percent = static_cast<int>(fraction * 100);
      if (percent == shown_percent) return;
      shown_percent = percent;
      const int filled = percent / 5;
      err << "\rrendering [" << std::string(filled, '#') << std::string(20 - filled, '.') << "] "
          << percent << "%" << std::flush;
    };
  }
  const RenderResult result = RenderSong(*song, options);
  if (show_progress) err << '\n';

  const std::vector<int16_t> pcm = ResampleFromChip(result.chip_samples, parsed->rate_hz);
  if (!parsed->wav_path.empty() &&
      !WriteWholeFile(parsed->wav_path, MakeWav(pcm, parsed->rate_hz), err))
    return 1;
  if (!parsed->stems_directory.empty() &&
      !WriteStems(result.log, options.chip, pcm, parsed->rate_hz, parsed->stems_directory, err))
    return 1;
  if (!parsed->vgm_path.empty() &&
      !WriteWholeFile(parsed->vgm_path, MakeVgm(result.log, TitleForTag(song->SongTitle)), err))
    return 1;
  if (!parsed->dro_path.empty() && !WriteWholeFile(parsed->dro_path, MakeDro(result.log), err))
    return 1;
  if (!result.wrapped && options.stop_at_wrap) {
    err << "wavelorn render: the song never returned to its start; stopped after "
        << options.max_seconds << " seconds\n";
  }
  return 0;
}

}  // namespace wavelorn::sound
