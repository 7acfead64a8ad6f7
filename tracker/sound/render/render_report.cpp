/*
 * Turns figures gathered while the files were made into text, so nothing here opens a file again.
 * A file's line starts with its path and its length from LengthText, and remarks follow where they
 * apply. The functions share no state and write straight to the stream they are given.
 */
#include "tracker/sound/render/render_report.h"

#include <cmath>
#include <cstdio>

namespace wavelorn::sound {
namespace {

std::string Decibels(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", db);
  return text;
}

}  // namespace

// Rounds to whole milliseconds before splitting, so a carry reaches the minutes: 59.9996 seconds
// becomes 60000 ms and reads "1:00.000".
std::string LengthText(double seconds) {
  const auto ms = static_cast<long long>(std::llround(seconds * 1000));
  char text[48];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}

void SayWav(std::ostream& out, const WrittenWav& wav, const WavFinish& finish) {
  out << wav.path << ": " << LengthText(static_cast<double>(wav.frames) / wav.rate_hz);
  if (wav.peak == 0) {
    out << ", silent";
  } else {
    // Full scale is 0.0, never +0.0.
    const double peak = PeakDbfs(wav.peak);
    // From -0.05 up the text is fixed, since "%+.1f" would turn -0.03 into "-0.0".
    out << ", peak " << (peak < -0.05 ? Decibels(peak) : std::string("0.0")) << " dBFS";
  }
  // The gain is a linear factor: 2.0 reads "+6.0", and exactly 1.0 is left out.
  if (finish.gain != 1.0) out << ", gain " << Decibels(20 * std::log10(finish.gain)) << " dB";
  if (finish.nothing_to_normalize) out << ", nothing to normalize";
  if (wav.clipped > 0) out << ", " << wav.clipped << " samples clipped";
  out << '\n';
}

void SayVgm(std::ostream& out, const std::string& path, const VgmCommands::Sizes& sizes,
            bool loops) {
  out << path << ": "
      << LengthText(static_cast<double>(sizes.total_vgm_samples) / kVgmSampleRateHz);
  if (loops)
    out << ", loops back to "
        << LengthText(static_cast<double>(sizes.loop_vgm_sample) / kVgmSampleRateHz);
  out << '\n';
}

void SayDro(std::ostream& out, const std::string& path, const DroCommands::Sizes& sizes) {
  out << path << ": " << LengthText(static_cast<double>(sizes.total_ms) / 1000) << '\n';
}

void SaySilentStems(std::ostream& out, const std::string& directory,
                    const std::vector<std::string>& silent) {
  // Without names the heading would stand alone.
  if (silent.empty()) return;
  out << directory << ": silent, not written:";
  for (const std::string& name : silent) out << ' ' << name;
  out << '\n';
}

}  // namespace wavelorn::sound
