#pragma once
// Plays a song through the real playback engine and our chip, on a virtual clock with
// the PC timer's grain, as fast as the machine allows. The same song gives the same
// samples on every run.
//
// A render plays the engine more than once: alone first, to learn where the song wraps
// and where a repeating player should loop (PlanRender), then into the chip and the
// files, a piece at a time. The engine alone costs little beside the chip, and no part
// of the run needs to be held in memory, however long it is.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/opl2/ym3812.h"
#include "song/song.h"
#include "tracker/sound/capture/register_log.h"
#include "tracker/sound/render/sound_stream.h"

namespace wavelorn::sound {

struct RenderOptions {
  // Stop when the sequence wraps back to position 0 (the song has been played once).
  bool stop_at_wrap = true;
  // Longest run, for songs that never wrap or when a fixed length is asked for.
  double max_seconds = 600.0;
  opl2::ChipOptions chip;
  // Told now and then how far the run has come, 0 to 1.
  std::function<void(double fraction)> progress;
};

// Chip samples that cover `seconds` (rounded up, so a file cut to the exact length at any
// rate has the sound for all of it).
uint64_t ChipSamplesFor(double seconds);

// What decides everything a pass of the song plays: the writes of its first row, and
// the engine's state once that row has played (which holds the delay to the next row;
// the tempo before the row counts for nothing when the row sets one itself). The chip's
// registers are not part of it: a looping player carries them over the loop exactly as
// the tracker carries them over its wrap, since both have made the same writes.
// SlideOffset is not either: every cell clears it before it is read.
struct PassState {
  std::vector<uint16_t> first_row_writes;  // register << 8 | value
  int row = 0;
  int position = 0;
  int tempo = 0;
  int fast_forward = 0;
  std::array<int16_t, song::kChannelCount> last_fnumber{};
  std::array<int16_t, song::kChannelCount> paused{};
  std::array<int16_t, song::kChannelCount> instrument{};
  bool operator==(const PassState&) const = default;
};

// Row 0 of position 0 about to be played: the first row, or the song come round again.
struct PassStart {
  uint64_t chip_sample = 0;  // of the tick that plays it
  size_t writes_before = 0;  // writes of the run before that tick
  int rows_before = 0;       // rows the run has played before it
  PassState state;
};

// What a run of the engine reports, in time order.
class EngineObserver {
 public:
  virtual ~EngineObserver() = default;
  virtual void Write(const TimedWrite& write) = 0;
  // False ends the run at this tick, before any of its writes.
  virtual bool PassStarts(const PassStart& /*start*/) { return true; }
  // Asked once a row, with the chip sample the run has come to: false ends the run (an
  // output that failed, or a search that has learnt all it can).
  virtual bool Continue(uint64_t /*chip_sample*/) { return true; }
};

// Plays the song as the tracker starts it (the chip reset to silence, instruments 0-8
// into channels 0-8, playback started) until the clock reaches end_sample or the
// observer ends it. Returns the chip sample the run ended at.
uint64_t PlayEngine(const song::Song& song, uint64_t end_sample, EngineObserver& observer,
                    const std::function<void(double fraction)>& progress = {});

// Passes the loop search plays at most, and the song time it plays at most: a song
// whose passes have not settled into a repeat by then gets no loop. The time is its
// own, apart from the once-through cap: a song near that cap whose second pass differs
// from its first repeats only at its third pass, some twenty minutes in, and the search
// plays the engine alone, which costs little beside the chip.
inline constexpr int kMostLoopPasses = 16;
inline constexpr double kLongestLoopSearchSeconds = 3600.0;

// Where a render ends and loops. Once through (the WAV and the DRO) ends where the song
// first comes back to its first row. The VGM goes on to the first pass that starts in a
// state an earlier pass started in, and loops back to that earlier pass: a player
// looping it plays every pass as the tracker does. A song whose second pass starts as
// its first did loops at its first row and ends once through.
struct RenderPlan {
  uint64_t once_through_samples = 0;
  size_t once_through_writes = 0;
  uint64_t vgm_samples = 0;
  LoopPoint loop;  // of the VGM
  bool wrapped = false;
  // Wrapped, but no pass repeated an earlier one's start within the search: the VGM
  // holds the song once and ends.
  bool loop_not_found = false;
  int rows_played = 0;  // once through
};
RenderPlan PlanRender(const song::Song& song, const RenderOptions& options);

// Frames of the WAV at rate_hz: once through, or the seconds asked for (or the cap a
// song that never wraps runs into), rounded to the nearest frame.
uint64_t WavFrames(const RenderOptions& options, const RenderPlan& plan, int rate_hz);
// The frames at `rate_hz` that `chip_samples` samples at the chip's rate resample to.
uint64_t FramesOfChipSamples(uint64_t chip_samples, int rate_hz);

// A whole render in memory, for short songs and tests: once through (or the length
// asked for) as the WAV and the DRO hold it, and the VGM's longer run.
struct RenderResult {
  std::vector<int16_t> chip_samples;  // mono at opl2::kSampleRateHz
  RegisterLog log;                    // once through; loops when the VGM's loop is its first row
  RegisterLog vgm_log;
  bool wrapped = false;
  int rows_played = 0;
};
RenderResult RenderSong(const song::Song& song, const RenderOptions& options);

// Converts chip-rate samples to rate_hz.
std::vector<int16_t> ResampleFromChip(const std::vector<int16_t>& chip_samples, int rate_hz);

}  // namespace wavelorn::sound
