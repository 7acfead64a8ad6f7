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
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/opl2/ym3812.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/wav_finish.h"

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

// The stems a run of the song has: the nine channels, or with rhythm mode the drums too.
std::vector<StemVoice> StemVoicesOfRun(const song::Song& song, const RenderPlan& plan);

struct StemsRequest {
  std::string directory;
  int rate_hz = 48000;
  bool all_stems = false;  // also the voices that stay silent
  uint64_t song_frames = 0;  // the song's length at the rate, before the finish
  std::vector<StemVoice> voices;  // StemVoicesOfRun of the song and plan
};

struct StemsWritten {
  std::vector<WrittenWav> files;    // the mix first
  std::vector<std::string> silent;  // names of the stems left out, their voices silent
};

// `render --stems DIR`: DIR/mix.wav (the song once through, or the length asked for,
// as the plan has it, finished as `finish` says) and one WAV beside it for each voice
// that sounds (or every voice, with all_stems), all at the request's rate and of the same
// length, each written through the file platform's scratch-and-rename and committed only
// when every one of them was made whole. Nothing, having said why on `err`, when a file
// cannot be written. The caller has made sure that no stem lands on the song or another
// output.
std::optional<StemsWritten> WriteStems(platform::FileSystem& files, const song::Song& song,
                                       const opl2::ChipOptions& chip, const RenderPlan& plan,
                                       const WavFinish& finish, const StemsRequest& request,
                                       std::ostream& err,
                                       const std::function<void(double fraction)>& progress = {});

}  // namespace wavelorn::sound
