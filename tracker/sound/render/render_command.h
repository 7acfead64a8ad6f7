#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace wavelorn::sound {

// `wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] [--dro OUT.dro]`:
// the song played once through its sequence (or for S seconds) into a WAV file, and the
// same run's register writes as VGM and DOSBox raw OPL captures. `--stems DIR` writes
// the mix and one WAV per voice into DIR (then -o may be left out). Returns the exit code.
int RenderCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace wavelorn::sound
