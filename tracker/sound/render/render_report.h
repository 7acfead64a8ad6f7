#pragma once
// What `wavelorn render` says on success: one line for each file it wrote, with its
// length, and for a WAV its peak level; and which stems stayed silent.

#include <ostream>
#include <string>
#include <vector>

#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/render/wav_finish.h"

namespace wavelorn::sound {

// "M:SS.mmm", the minutes as many as there are.
std::string LengthText(double seconds);

void SayWav(std::ostream& out, const WrittenWav& wav, const WavFinish& finish);
void SayVgm(std::ostream& out, const std::string& path, const VgmCommands::Sizes& sizes,
            bool loops);
void SayDro(std::ostream& out, const std::string& path, const DroCommands::Sizes& sizes);
// The stems in `directory` left out because their voices stayed silent.
void SaySilentStems(std::ostream& out, const std::string& directory,
                    const std::vector<std::string>& silent);

}  // namespace wavelorn::sound
