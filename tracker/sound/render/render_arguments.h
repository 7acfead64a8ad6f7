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

struct RenderArguments {
  bool help = false;
  std::string song_path;
  std::string wav_path;
  std::optional<double> seconds;
  int rate_hz = 48000;
  std::string vgm_path;
  std::string dro_path;
  std::string stems_directory;  // empty: no stems
  // The chosen waveforms sound whatever the chip's enable bit says, as on an OPL3 card.
  bool all_waveforms = false;
};

// The arguments, or nothing when they are wrong (having said why on `err`).
std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args,
                                                    std::ostream& err);

}  // namespace wavelorn::sound
