#pragma once
// What the parts of the sample loop share within a run: the shared counters as the
// slots see them, where the outputs go, and the two renderers of channels that a run
// calls: the melodic channels (channels.cpp) and the rhythm voices (rhythm.cpp). The
// runs themselves are made in render.cpp.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {

// The hi-hat reads the noise output (bit 22) at its slot; the snare drum reads it three
// register steps later, which is bit 19 of the same state.
constexpr int kHiHatNoiseBit = 22;
constexpr int kSnareNoiseBit = 19;

constexpr int kBassDrumModulator = ModulatorSlot(6);
constexpr int kBassDrumCarrier = CarrierSlot(6);
constexpr int kHiHatSlot = ModulatorSlot(7);
constexpr int kSnareSlot = CarrierSlot(7);
constexpr int kTomSlot = ModulatorSlot(8);
constexpr int kCymbalSlot = CarrierSlot(8);
static_assert(kCymbalSlot == kLaggingSlot);

// Longest run, of held notes alone (render.cpp keeps the others shorter).
constexpr size_t kMaxRunSamples = 1024;

// The shared counters as the slots of one sample see them.
struct Frame {
  const uint8_t* steps;  // envelope step per rate index
  uint64_t due;          // the rate indices that step at all (a bit each)
  uint8_t csm_key;
};

// The shared counters over a run: entry 0 is the sample before the run (what the
// lagging slot sees in the first one), entry k + 1 is sample k of the run.
// When no envelope of the run can move (`quiet`), only entries 0, 1 and the last are
// filled in.
struct RunFrames {
  std::array<uint64_t, kMaxRunSamples + 1> due;       // Tables::envelope_due
  std::array<uint8_t, kMaxRunSamples + 1> state;      // envelope counter state
  std::array<uint8_t, kMaxRunSamples + 1> csm_key;  // a key pulse only ever in 0 or 1
  bool quiet = false;
  // In a quiet run the tremolo value may change once: from sample tremolo_change on (n
  // where it does not) it is am_after.
  size_t tremolo_change = 0;
  uint16_t am_after = 0;

  Frame At(const Tables& tables, size_t i) const {
    return Frame{tables.envelope_step[state[i]].data(), due[i], csm_key[i]};
  }
};

// The full envelope step for one slot, after the sample's output (render.cpp).
void StepEnvelope(ChipState& chip, int i, const Frame& frame);

inline bool EnvelopeMayMove(const ChipState& chip, int i, const Frame& frame) {
  const SlotLanes& lanes = chip.lanes;
  return (frame.steps[lanes.current_rate[i]] | lanes.attention[i] | frame.csm_key) != 0;
}

// Whether a slot's output is in the sum in the first sample of a run. A CSM key pulse
// restarts every envelope in release, and a restarted operator is in the sum of that
// sample even from silence.
inline int32_t AudibleAtStart(const ChipState& chip, int i, const RunFrames& frames) {
  const uint8_t pulse = frames.csm_key[i == kLaggingSlot ? 0 : 1];
  const bool restart = pulse != 0 && chip.slots[i].state == kRelease;
  return chip.lanes.audible[i] | (restart ? -1 : 0);
}

// The operator output: log-sine and sign from the wave table, then attenuation and the
// exponent in one lookup.
inline int32_t Output(const Tables& tables, const uint16_t* wave, uint32_t phase10,
                      size_t attenuation8) {
  return tables.output[size_t{wave[phase10 & 1023]} + attenuation8];
}

// The bits DacOutput keeps, by sample >> 9 + 64 (a 16-bit sample): all below a
// magnitude of 512, then one fewer low bit per doubling. The magnitude of a negative
// sample is its ones' complement, whose >> 9 is -1 - (sample >> 9).
constexpr std::array<int32_t, 128> kDacKeptBits = [] {
  std::array<int32_t, 128> kept{};
  for (int i = 0; i < 128; ++i) {
    const int high = i - 64;
    const auto magnitude_high = static_cast<uint32_t>(high < 0 ? -1 - high : high);
    kept[static_cast<size_t>(i)] = static_cast<int32_t>(~0u << std::bit_width(magnitude_high));
  }
  return kept;
}();

// A sum of the outputs as the chip's output gives it: saturated to 16 bits, and as
// the DAC receives it when `kDac` (DacOutput without a branch on the sample). A sum of
// at most three channels cannot leave 16 bits (six outputs of at most 4085), so
// `kSaturate` may be false for it.
template <bool kDac, bool kSaturate = true>
inline int16_t MixOutput(int32_t sum) {
  const int32_t sample = kSaturate ? std::min(std::max(sum, -32768), 32767) : sum;
  if constexpr (!kDac) return static_cast<int16_t>(sample);
  return static_cast<int16_t>(sample & kDacKeptBits[static_cast<size_t>((sample >> 9) + 64)]);
}

// Where the channels of a set send their outputs: into the sums of the run, or, for the
// last set of a run, straight out with the sums of the sets before (kLast...) or, when
// it is the only set, alone (kOnly...); as the accumulator or as the DAC's input.
enum class Sink { kSums, kLastAccumulator, kLastDac, kOnlyAccumulator, kOnlyDac };

constexpr bool ToDac(Sink sink) { return sink == Sink::kLastDac || sink == Sink::kOnlyDac; }
constexpr Sink OnlySet(Sink sink) {
  return sink == Sink::kLastAccumulator ? Sink::kOnlyAccumulator
         : sink == Sink::kLastDac       ? Sink::kOnlyDac
                                        : sink;
}

struct RunMix {
  int32_t* now;     // per sample, what is heard in it
  int32_t* late;    // per sample, what is heard in the next
  int16_t* out;     // for the last set
  int32_t delayed;  // heard in the run's first sample, from the sample before
};

// The sounding melodic channels (rising, `count` of them) over a run of n samples, three
// at a time; the last set goes to the output as `last` says (kSums: into the mix's sums
// like the others).
void RenderMelodicChannels(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                           size_t count, RunMix& mix, Sink last);

// Rhythm mode: channels 6-8 as the five rhythm voices, into the sums.
void RenderRhythmGroup(ChipState& chip, size_t n, const RunFrames& frames, int32_t* now,
                       int32_t* late);

}  // namespace wavelorn::opl2::detail
