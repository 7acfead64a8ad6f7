#pragma once
// Stems: a rendered run split by voice, for mixing and for one oscilloscope per
// channel. Each stem is the run's register writes played through a chip of its own
// with every other voice muted: their key-on bits are cleared as the writes go by, so
// they never sound, while every write still reaches the chip's bus at its own sample.
// The chip's voices share nothing but free-running counters, so a stem is exactly its
// voice's part of the mix, with the mix's length and timing to the sample; the stems add
// up to the mix but for the DAC's rounding of each apart.
//
// One run of the engine feeds the mix's chip and every voice's chip side by side, and
// each file is written a piece at a time as the run goes: no part of the run is held in
// memory, however long it is.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/opl2/ym3812.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/render/offline_renderer.h"

namespace wavelorn::sound {

// Voices as bits: the nine channels played as melody, then the five rhythm voices that
// channels 7-9 become in rhythm mode.
constexpr uint32_t VoiceOfChannel(int channel) { return 1u << channel; }
inline constexpr uint32_t kVoiceBassDrum = 1u << 9;
inline constexpr uint32_t kVoiceSnareDrum = 1u << 10;
inline constexpr uint32_t kVoiceTomTom = 1u << 11;
inline constexpr uint32_t kVoiceCymbal = 1u << 12;
inline constexpr uint32_t kVoiceHiHat = 1u << 13;
inline constexpr uint32_t kAllVoices = (1u << 14) - 1;

struct StemVoice {
  std::string file_name;  // "channel-1.wav" ... "hi-hat.wav"
  uint32_t voice_mask = 0;
  // Written only when it holds sound: channels 7-9 of a song that also plays rhythm.
  bool only_if_heard = false;
};

// The voices of a run: the nine FM channels, or, when the run turns rhythm mode on,
// the six FM channels and the five rhythm voices (and channels 7-9 for the stretches
// the song plays them as melody).
std::vector<StemVoice> StemVoices(bool rhythm_mode);
std::vector<StemVoice> StemVoices(const RegisterLog& log);

// The run's chip samples with only the voices of `voice_mask` sounding. In rhythm mode
// the key-on bit of channel 8 keys both the hi-hat and the snare drum, and that of
// channel 9 the tom-tom and the cymbal: a song that keys them that way, rather than by
// the rhythm register, is heard in both stems of the pair.
std::vector<int16_t> ReplayVoices(const RegisterLog& log, const opl2::ChipOptions& chip,
                                  uint32_t voice_mask);

// `render --stems DIR`: DIR/mix.wav (the song once through, or the length asked for,
// as the plan has it) and one WAV per voice beside it, all at rate_hz and of the same
// length, each written through the file platform's scratch-and-rename and committed only
// when every one of them was made whole. A stem that would land on the song itself
// (`song_path`, however named) is refused before anything is written. False, having said
// why on `err`, when a file cannot be written.
bool WriteStems(platform::FileSystem& files, const std::string& song_path, const song::Song& song,
                const opl2::ChipOptions& chip, const RenderPlan& plan, int rate_hz,
                const std::string& directory, std::ostream& err,
                const std::function<void(double fraction)>& progress = {});

}  // namespace wavelorn::sound
