#pragma once
// How the WAV files of a render end and how loud they are: the release tail that lets
// the notes still sounding at the song's end ring out, the fade of the last frames, and
// the gain (a level asked for, or the one that brings the mix's peak to -1 dBFS). The
// VGM and DRO files never see any of it: they hold the song's writes as they are.
//
// The tail's length and the mix's peak are known only once the chip has played the
// song, and a WAV states its length before its samples: a first run of the chip alone
// measures them, and the run that writes the files then plays the same samples. Neither
// run holds more than the last seconds of the sound, however long the song.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/opl2/ym3812.h"
#include "song/song.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/sound_stream.h"

namespace wavelorn::sound {

// The longest release tail, and the stretch at the end of a WAV that fades out.
inline constexpr double kLongestTailSeconds = 3.0;
inline constexpr double kFadeSeconds = 0.005;
// Where --normalize puts the mix's peak.
inline constexpr double kNormalizedPeakDbfs = -1.0;

// What is asked of the WAV files.
struct WavRequest {
  bool tail = true;  // after a song played once through (never after S seconds)
  bool fade = true;
  std::optional<double> gain_db;
  bool normalize = false;
};

// How every WAV of a render ends, and its level.
struct WavFinish {
  uint64_t release_sample = 0;   // the song's end: every voice keyed off here
  uint64_t chip_end_sample = 0;  // the chip plays on to here
  uint64_t tail_frames = 0;      // frames after the song's own
  uint64_t fade_frames = 0;      // the last ones, faded to silence
  double gain = 1.0;
  // --normalize on a song that never sounds: there is no peak to bring anywhere.
  bool nothing_to_normalize = false;

  // The WAV's frames, from those of the song alone.
  uint64_t Frames(uint64_t song_frames) const { return song_frames + tail_frames; }
};

// Plays the song into the chip once, when the request needs it (a tail, --normalize), to
// learn the tail and the gain. `song_frames` are the WAV's frames without a tail. The
// peak is the mix's: the stems get the mix's gain, so that they still add up to it.
WavFinish PlanWavFinish(const song::Song& song, const RenderPlan& plan,
                        const opl2::ChipOptions& chip, int rate_hz, uint64_t song_frames,
                        const WavRequest& request,
                        const std::function<void(double fraction)>& progress = {});

// A WAV's samples after the resampler: the gain and the fade applied, rounded and held
// to 16 bits, and the peak they reach.
class FinishedSamples : public SampleSink {
 public:
  FinishedSamples(const WavFinish& finish, uint64_t frames, SampleSink& out);
  void Samples(std::span<const int16_t> samples) override;
  int peak() const { return peak_; }  // of the samples written, 0 to 32768
  uint64_t clipped() const { return clipped_; }

 private:
  double gain_;
  uint64_t frames_;
  uint64_t fade_start_;
  uint64_t done_ = 0;
  SampleSink& out_;
  std::vector<int16_t> piece_;
  int peak_ = 0;
  uint64_t clipped_ = 0;
};

// A WAV as written, for the line the render says of it.
struct WrittenWav {
  std::string path;
  uint64_t frames = 0;
  int rate_hz = 0;
  int peak = 0;
  uint64_t clipped = 0;
};

// A peak as dBFS (32768 is full scale).
double PeakDbfs(int peak);

}  // namespace wavelorn::sound
