/*
 * Turns the words after "wavelorn render" into a RenderArguments, or into a message on err and no
 * value. Requests for help or the version are answered first; otherwise one pass over the words
 * fills the fields and checks each value's range as it is read. What depends on several options
 * together, such as a missing output or a conflict, is tested after that pass, so the order of the
 * options does not matter. No file is opened here.
 */
#include "tracker/sound/render/render_arguments.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace wavelorn::sound {
namespace {

// One day, 86400 seconds. The help text and the --seconds message spell the number out, so they
// must change with it.
constexpr double kLongestSeconds = 24 * 3600.0;

// Matches whole words at any position, even where a value belongs: "-o --help" counts as asking
// for help.
bool Given(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  return std::find_first_of(args.begin(), args.end(), names.begin(), names.end()) != args.end();
}

// A number that is all of its text.
std::optional<double> Number(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so "12x" leaves end at the x and is
  // refused. Empty text leaves end at the terminator and would pass as 0, hence its own test.
  // "nan" and "inf" do get through, and the callers' range checks must refuse them.
  if (text.empty() || *end != '\0') return std::nullopt;
  return value;
}

// What is wrong with a line that parsed, or nothing.
const char* Conflict(const RenderArguments& parsed) {
  // The first conflict found is the one reported.
  if (parsed.normalize && parsed.gain_db)
    return "--normalize sets the level itself; give --gain or --normalize, not both";
  if (parsed.all_stems && parsed.stems_directory.empty()) return "--all-stems goes with --stems";
  if (!parsed.writes_wav()) {
    // The capture files hold the song's writes as they are, whatever these say.
    if (parsed.no_tail) return "--no-tail shapes the WAV files and none is written";
    if (parsed.gain_db) return "--gain sets the level of the WAV files and none is written";
    if (parsed.normalize) return "--normalize sets the level of the WAV files and none is written";
  }
  return nullptr;
}

}  // namespace

// The help below opens with these same three lines; a new option has to be added to both.
const char* const kRenderUsageLine =
    "usage: wavelorn render SONG [-o OUT.wav] [--seconds S] [--rate HZ]\n"
    "         [--vgm OUT.vgm] [--dro OUT.dro] [--stems DIR [--all-stems]]\n"
    "         [--all-waveforms] [--no-tail] [--gain DB | --normalize]\n";
const char* const kRenderHelp =
    "usage: wavelorn render SONG [-o OUT.wav] [--seconds S] [--rate HZ]\n"
    "         [--vgm OUT.vgm] [--dro OUT.dro] [--stems DIR [--all-stems]]\n"
    "         [--all-waveforms] [--no-tail] [--gain DB | --normalize]\n"
    "       wavelorn render --help | --version\n"
    "\n"
    "Plays an HSC or DFM song through the emulated chip into a 16-bit mono WAV\n"
    "file: once through its sequence until it returns to its start (at most 10\n"
    "minutes), then every voice keyed off and left to ring out until silent (at\n"
    "most 3 seconds); or for exactly S seconds. Either way the last 5 ms fade out.\n"
    "\n"
    "  -o OUT.wav     the WAV file to write\n"
    "  --seconds S    render S seconds (above 0, at most 86400), not once through\n"
    "  --rate HZ      sample rate of the WAV, 8000 to 192000 (default 48000)\n"
    "  --vgm OUT.vgm  the run's register writes as a VGM file, looping as the\n"
    "                 tracker does\n"
    "  --dro OUT.dro  the run's register writes as a DOSBox raw OPL capture\n"
    "  --stems DIR    also DIR/mix.wav and one WAV per voice that sounds, all of\n"
    "                 the same length\n"
    "  --all-stems    with --stems, also a WAV for each voice that stays silent\n"
    "  --no-tail      end the WAV files where the song ends (or at S seconds),\n"
    "                 with no release and no fade\n"
    "  --gain DB      raise or lower the WAV files by DB decibels, -40 to +40\n"
    "  --normalize    raise or lower the WAV files so that the mix peaks at\n"
    "                 -1 dBFS (the song is rendered twice)\n"
    "  --all-waveforms  sound the instruments' waveforms as an OPL3 card does;\n"
    "                 without it the chip plays them as the YM3812 does, only\n"
    "                 while its enable bit is set, which the tracker's reset\n"
    "                 clears, so they all play sine. With it the VGM and DRO set\n"
    "                 that bit and the VGM's notes say so\n"
    "\n"
    "At least one of -o, --vgm, --dro and --stems. The VGM and the DRO stay exact:\n"
    "they hold the song's register writes as the tracker makes them, with no tail,\n"
    "no fade and no gain. Each file written is listed with its length, and each WAV\n"
    "with its peak level. A file name that starts with - is taken for an option:\n"
    "write ./-NAME.\n";

std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args,
                                                    std::ostream& err) {
  RenderArguments parsed;
  // Tested before the rest is parsed, so "--rate 5 --help" gives the help and no error. The result
  // then has no song or output, and the caller must look at help and version before anything else.
  if (Given(args, {"--help", "-h"})) {
    parsed.help = true;
    return parsed;
  }
  if (Given(args, {"--version"})) {
    parsed.version = true;
    return parsed;
  }
  const auto fail = [&err](const std::string& why) {
    err << "wavelorn render: " << why << '\n';
    return std::nullopt;
  };
  // Options that take a value step i past it themselves. A repeated one replaces the earlier
  // value: "--rate 44100 --rate 48000" gives 48000.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The four options that take a name share one branch, through a pointer to the field each one
    // fills.
    std::string* path = arg == "-o"        ? &parsed.wav_path
                        : arg == "--vgm"   ? &parsed.vgm_path
                        : arg == "--dro"   ? &parsed.dro_path
                        : arg == "--stems" ? &parsed.stems_directory
                                           : nullptr;
    const bool has_value = i + 1 < args.size();
    // Every args[++i] below relies on this test. With "song.hsc --rate", i is 1 and the size 2, so
    // the run ends here and no word past the end is read.
    if ((path != nullptr || arg == "--seconds" || arg == "--rate" || arg == "--gain") && !has_value)
      return fail(arg + " needs a value");
    if (path != nullptr) {
      // An option in its place is a value forgotten, not a file to create.
      const std::string& value = args[++i];
      // Only names are held to this rule: "-o --vgm" is refused, while "--gain -6" must stay
      // possible.
      if (value.empty() || value[0] == '-')
        return fail(arg + " wants a file name, not " + (value.empty() ? "nothing" : value));
      *path = value;
    } else if (arg == "--all-waveforms") {
      parsed.all_waveforms = true;
    } else if (arg == "--all-stems") {
      parsed.all_stems = true;
    } else if (arg == "--no-tail") {
      parsed.no_tail = true;
    } else if (arg == "--normalize") {
      parsed.normalize = true;
    } else if (arg == "--gain") {
      const std::optional<double> gain = Number(args[++i]);
      // Asking for "not inside the range" also refuses NaN, for which every comparison is false;
      // "outside the range" would let it through.
      if (!gain || !(*gain >= kLowestGainDb && *gain <= kHighestGainDb))
        return fail("--gain wants a level from -40 to +40 dB");
      parsed.gain_db = *gain;
    } else if (arg == "--seconds") {
      const std::optional<double> seconds = Number(args[++i]);
      // Refuses NaN by the negated test and infinity by the upper limit.
      if (!seconds || !(*seconds > 0) || *seconds > kLongestSeconds)
        return fail("--seconds wants a length from above 0 to 86400");
      parsed.seconds = *seconds;
    } else if (arg == "--rate") {
      char* end = nullptr;
      const long rate = std::strtol(args[++i].c_str(), &end, 10);
      // Whole numbers only: "44100.5" stops at the point and "48k" at the k. Empty text reads as 0
      // and falls below the range, and a number too big for long is clamped to a limit that lies
      // outside it. What passes fits an int.
      if (*end != '\0' || rate < 8000 || rate > 192000)
        return fail("--rate wants a rate from 8000 to 192000 Hz");
      parsed.rate_hz = static_cast<int>(rate);
    } else if (!arg.empty() && arg[0] == '-') {
      // Has to follow the known options and precede the song, so that a mistyped option is not
      // taken for a song name.
      return fail("unknown option " + arg);
    } else if (parsed.song_path.empty()) {
      parsed.song_path = arg;
    } else {
      return fail("one song at a time");
    }
  }
  const bool output = !parsed.wav_path.empty() || !parsed.vgm_path.empty() ||
                      !parsed.dro_path.empty() || !parsed.stems_directory.empty();
  // With both missing, only the song is named, and the usage lines show the rest.
  if (parsed.song_path.empty() || !output) {
    err << "wavelorn render: "
        << (parsed.song_path.empty() ? "SONG is missing" : "-o OUT.wav is missing") << '\n'
        << kRenderUsageLine;
    return std::nullopt;
  }
  if (const char* conflict = Conflict(parsed)) {
    err << "wavelorn render: " << conflict << '\n';
    return std::nullopt;
  }
  return parsed;
}

}  // namespace wavelorn::sound
