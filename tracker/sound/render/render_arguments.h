#pragma once
// The command line of `wavelorn render`.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wavelorn::sound {

// The usage line, and the usage with what each option does (`render --help`).
extern const char* const kRenderUsageLine;
extern const char* const kRenderHelp;

// The levels `--gain` takes, in dB.
inline constexpr double kLowestGainDb = -40.0;
inline constexpr double kHighestGainDb = 40.0;

struct RenderArguments {
  bool help = false;
  bool version = false;
  std::string song_path;
  std::string wav_path;  // empty: no plain WAV
  std::optional<double> seconds;
  int rate_hz = 48000;
  std::string vgm_path;
  std::string dro_path;
  std::string stems_directory;  // empty: no stems
  // Stems of voices that stay silent are written too.
  bool all_stems = false;
  // The chosen waveforms sound whatever the chip's enable bit says, as on an OPL3 card.
  bool all_waveforms = false;
  // The WAV files end where the song does, unfaded, as the capture files do.
  bool no_tail = false;
  std::optional<double> gain_db;
  bool normalize = false;

  bool writes_wav() const { return !wav_path.empty() || !stems_directory.empty(); }
};

// The arguments, or nothing when they are wrong (having said why on `err`). Help, then
// the version, are answered whatever else the line holds.
std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args,
                                                    std::ostream& err);

}  // namespace wavelorn::sound
