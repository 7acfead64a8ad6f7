#include "tracker/sound/render/render_arguments.h"

#include <cstdlib>

namespace wavelorn::sound {
namespace {

constexpr double kLongestSeconds = 24 * 3600.0;

}  // namespace

const char* const kRenderUsageLine =
    "usage: wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] "
    "[--dro OUT.dro] [--stems DIR]\n"
    "                      [--all-waveforms]\n";
const char* const kRenderHelp =
    "usage: wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] "
    "[--dro OUT.dro] [--stems DIR]\n"
    "                      [--all-waveforms]\n"
    "\n"
    "Plays an HSC or DFM song through the emulated chip into a 16-bit mono WAV file:\n"
    "once through its sequence until it returns to its start (at most 10 minutes), or\n"
    "for S seconds.\n"
    "\n"
    "  -o OUT.wav     the WAV file to write\n"
    "  --seconds S    render S seconds (above 0, at most 86400) instead of once through\n"
    "  --rate HZ      sample rate of the WAV, 8000 to 192000 (default 48000)\n"
    "  --vgm OUT.vgm  the run's register writes as a VGM file, looping as the tracker does\n"
    "  --dro OUT.dro  the run's register writes as a DOSBox raw OPL capture\n"
    "  --stems DIR    also DIR/mix.wav and one WAV per voice, all of the same length;\n"
    "                 -o may then be left out\n"
    "  --all-waveforms  sound the instruments' waveforms as an OPL3 card does; without\n"
    "                 it the chip plays them as the YM3812 does, only while its enable\n"
    "                 bit is set, which the tracker's reset clears, so they all play\n"
    "                 sine. With it the VGM and DRO set that bit and the VGM's notes\n"
    "                 say so\n";

std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args,
                                                    std::ostream& err) {
  RenderArguments parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return parsed;
    }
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
    } else if (arg == "--all-waveforms") {
      parsed.all_waveforms = true;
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
    err << "wavelorn render: SONG is missing\n" << kRenderUsageLine;
    return std::nullopt;
  }
  // Stems bring their own mix; the capture files ride on the main run, which writes -o.
  const bool captures = !parsed.vgm_path.empty() || !parsed.dro_path.empty();
  if (parsed.wav_path.empty() && (parsed.stems_directory.empty() || captures)) {
    err << "wavelorn render: -o OUT.wav is missing\n" << kRenderUsageLine;
    return std::nullopt;
  }
  return parsed;
}

}  // namespace wavelorn::sound
