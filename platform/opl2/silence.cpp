// Silent stretches. When every operator rests at full attenuation outside attack, none
// is in the sum and none can change until a register write, so every sample is 0. What
// still moves is the free-running part of the chip: phase accumulators, envelope
// counter, LFOs, noise, timers, and the output history that feedback and the rhythm
// voices keep even from silent operators (at full attenuation an operator's output is
// 0, or -1 where a sine is negative). A note that starts later hears all of it, so a
// stretch is skipped by advancing exactly that state to where the per-sample loop
// would leave it, in a few steps per run instead of a full pass per sample. The same
// steps bring a single silent channel along while others sound.

#include <algorithm>
#include <cassert>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

constexpr uint32_t kVibratoStepSamples = 1024;
constexpr int kHiHatSlot = ModulatorSlot(7);
constexpr int kTomSlot = ModulatorSlot(8);
constexpr int kCymbalSlot = CarrierSlot(8);

// An operator's last two outputs, newest first, as feedback reads them.
struct History {
  int32_t prev1;
  int32_t prev2;
};

// The 10-bit phase that sample k of a run reads, the run starting at `phase` and adding
// `increment` per sample.
uint32_t Phase10At(uint32_t phase, uint32_t increment, size_t k) {
  return ((phase + static_cast<uint32_t>(k) * increment) & kPhaseMask) >> 9;
}

// A silent operator's output at a wave-table phase: at full attenuation every
// magnitude is 0, so only the sign of the sine's negative half is left (ones'
// complement -1). The other waveforms have no negative half.
int32_t SilentOutput(bool sine, uint32_t phase10) { return sine ? -Bit(phase10 & 1023, 9) : 0; }

// The last two of `count` outputs (count >= 1) of an operator whose output does not
// depend on its own history.
template <typename OutputAt>
History DirectHistory(const Slot& slot, size_t count, OutputAt output_at) {
  return History{output_at(count - 1), count >= 2 ? output_at(count - 2) : slot.out_prev1};
}

// The history of a silent modulator after `count` samples (count >= 1).
//
// Feedback from a silent history is 0 or -1, and -1 moves the phase across a half-wave
// boundary only at phases 0 and 512: everywhere else an output is its phase's sign. So
// the history at the end depends only on the samples back to the last two that sat off
// a boundary; it is rebuilt from there. A phase that stands still repeats one map of
// the history, which settles into a cycle of a length dividing 12.
History FeedbackHistory(const Slot& slot, uint32_t phase, uint32_t increment, size_t count) {
  const bool sine = slot.waveform == 0;
  auto sign_at = [&](size_t k) { return SilentOutput(sine, Phase10At(phase, increment, k)); };
  if (!sine || slot.feedback_multiplier == 0) return DirectHistory(slot, count, sign_at);
  auto step = [&](History h, size_t k) {
    const int32_t feedback = Feedback(slot, h.prev1, h.prev2);
    const int32_t out =
        SilentOutput(sine, Phase10At(phase, increment, k) + static_cast<uint32_t>(feedback));
    return History{out, h.prev1};
  };
  History h{slot.out_prev1, slot.out_prev2};
  if ((increment & kPhaseMask) == 0) {
    // After two samples the history is one of the four silent ones, and a map of four
    // states repeats with a period dividing 12 from at most three steps on.
    const size_t steps = count <= 18 ? count : 6 + (count - 6) % 12;
    for (size_t k = 0; k < steps; ++k) h = step(h, 0);
    return h;
  }
  auto off_boundary = [&](size_t k) { return (Phase10At(phase, increment, k) & 511) != 0; };
  // The history the run starts from need not be silent, and it feeds the first two
  // samples: a restart point lies at sample 4 or later.
  size_t start = count;
  while (start > 0 && !(start >= 4 && off_boundary(start - 1) && off_boundary(start - 2))) --start;
  if (start > 0) h = History{sign_at(start - 1), sign_at(start - 2)};
  for (size_t k = start; k < count; ++k) h = step(h, k);
  return h;
}

void SetHistory(Slot& slot, History h) {
  slot.out_prev1 = h.prev1;
  slot.out_prev2 = h.prev2;
}

// The output history of every operator that keeps one, over `count` samples from the
// present phases: the modulators of the melodic channels (and of the bass drum), and in
// rhythm mode the hi-hat and the tom-tom, which record their rhythm outputs instead.
void AdvanceHistories(ChipState& chip, size_t count) {
  const SlotLanes& lanes = chip.lanes;
  const int feedback_channels = chip.rhythm ? 7 : kChannelCount;
  for (int channel = 0; channel < feedback_channels; ++channel) {
    const int m = ModulatorSlot(channel);
    Slot& slot = chip.slots[m];
    SetHistory(slot, FeedbackHistory(slot, lanes.phase[m], lanes.increment[m], count));
  }
  if (!chip.rhythm) return;
  Slot& hh = chip.slots[kHiHatSlot];
  const bool hh_sine = hh.waveform == 0;
  SetHistory(
      hh, DirectHistory(hh, count, [&](size_t k) {
        // The top cymbal's slot lags a sample: its phase is the one of the pass
        // before, which the hi-hat reads.
        const uint32_t tc = Phase10At(lanes.phase[kCymbalSlot], lanes.increment[kCymbalSlot], k);
        const uint32_t hh_own = Phase10At(lanes.phase[kHiHatSlot], lanes.increment[kHiHatSlot], k);
        return hh_sine ? -RhythmRing(hh_own, tc) : 0;
      }));
  Slot& tom = chip.slots[kTomSlot];
  SetHistory(tom, DirectHistory(tom, count, [&](size_t k) {
               return SilentOutput(tom.waveform == 0,
                                   Phase10At(lanes.phase[kTomSlot], lanes.increment[kTomSlot], k));
             }));
}

// One run of `count` silent samples (count >= 1) within which no increment changes.
void SkipRun(ChipState& chip, size_t count) {
  AdvanceHistories(chip, count);
  SlotLanes& lanes = chip.lanes;
  chip.hh_previous_phase10 =
      Phase10At(lanes.phase[kHiHatSlot], lanes.increment[kHiHatSlot], count - 1);
  const auto samples = static_cast<uint32_t>(count);
  for (int i = 0; i < kLanes; ++i)
    lanes.phase[i] = (lanes.phase[i] + samples * lanes.increment[i]) & kPhaseMask;
  chip.noise = JumpNoise(*chip.tables, chip.noise, samples);

  // The top cymbal looks back at the shared counters of the run's last sample.
  AdvanceCounters(chip, count - 1);
  chip.previous_counter_state = chip.eg.State();
  chip.previous_am_value = chip.am_value;
  UpdateAttenuation8(chip, kLaggingSlot);
  chip.previous_csm_key = chip.csm_key;
  AdvanceCounters(chip, 1);
}

}  // namespace

void SkipSettledChannel(ChipState& chip, int channel, size_t count, uint32_t mod_increment,
                        uint32_t car_increment) {
  SlotLanes& lanes = chip.lanes;
  const int m = ModulatorSlot(channel);
  const int c = CarrierSlot(channel);
  Slot& mod = chip.slots[m];
  SetHistory(mod, FeedbackHistory(mod, lanes.phase[m], mod_increment, count));
  if (m == kHiHatSlot)
    chip.hh_previous_phase10 = Phase10At(lanes.phase[m], mod_increment, count - 1);
  // Modulo 2^32, which the 19-bit mask divides.
  const auto samples = static_cast<uint32_t>(count);
  lanes.phase[m] = (lanes.phase[m] + samples * mod_increment) & kPhaseMask;
  lanes.phase[c] = (lanes.phase[c] + samples * car_increment) & kPhaseMask;
}

bool IsSettledSilent(const ChipState& chip) {
  // A CSM key pulse due now (for the top cymbal: one from the last sample) keys
  // operators on, and the carriers of channels 6-8 delayed from the last sample still
  // sound in this one.
  if ((chip.csm_key | chip.previous_csm_key) != 0 || chip.delayed_sum != 0) return false;
  // Two passes of whole vectors, one per lane width.
  int32_t audible = 0;
  for (int i = 0; i < kLanes; ++i) audible |= chip.lanes.audible[i];
  uint8_t attention = 0;
  for (int i = 0; i < kLanes; ++i) attention |= chip.lanes.attention[i];
  return (audible | attention) == 0;
}

size_t SkipSilence(ChipState& chip, size_t count) {
  assert(IsSettledSilent(chip));
  // In CSM mode a timer 1 overflow keys every operator on in its own sample, which
  // begins the next run.
  if (CsmPulsesDue(chip)) {
    count = static_cast<size_t>(std::min<uint64_t>(count, SamplesToTimer1Overflow(chip) - 1));
  }
  size_t done = 0;
  while (done < count) {
    // Vibrato changes the increments at the end of each of its steps, the lagging
    // slot's a sample after the others'.
    const size_t into_step = chip.vibrato_counter & (kVibratoStepSamples - 1);
    const size_t to_vibrato_step = kVibratoStepSamples - into_step;
    const size_t to_lagging_step = !chip.slots[kLaggingSlot].vibrato ? count
                                   : into_step == 0                  ? 1
                                                    : kVibratoStepSamples + 1 - into_step;
    const size_t run = std::min({count - done, to_vibrato_step, to_lagging_step});
    SkipRun(chip, run);
    done += run;
  }
  return done;
}

}  // namespace wavelorn::opl2::detail
