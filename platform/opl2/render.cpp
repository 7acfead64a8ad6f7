// The sample loop: operators, the mix, the envelopes and the free-running counters.
//
// Samples are rendered in runs within which no register write lands and the LFOs hold
// what the rendered slots hear, so all that changes in a channel within a run is its
// phases, its feedback history and now and then an envelope. Channels that cannot
// sound are not rendered, only brought along (silence.cpp); the others are rendered up
// to three at a time, sample after sample of the run, with their state held in locals:
// their feedback chains overlap, and nothing is read again from the chip unless an
// envelope moves. What the envelope steps need of the shared counters is worked out for
// each sample of the run before, where an envelope can move at all, and the counters
// are advanced after, in one go. In rhythm mode the five voices of channels 6-8 are
// rendered sample by sample from the chip's state.

#include <algorithm>
#include <bit>
#include <cassert>
#include <optional>
#include <utility>

#include "platform/opl2/run.h"

namespace wavelorn::opl2::detail {
namespace {

// A run in which an envelope may move is shorter than kMaxRunSamples: a sounding chip is
// looked at again after it, so that the rest of a block after a note has died away
// takes the silent shortcut, and a channel that has fallen silent stops costing.
constexpr size_t kMaxBusyRunSamples = 256;
constexpr uint32_t kTremoloStepSamples = 64;
constexpr uint32_t kVibratoStepSamples = 1024;

void BuildFrames(const ChipState& chip, size_t n, bool quiet, RunFrames& frames) {
  const Tables& tables = *chip.tables;
  auto set = [&](size_t i, int state, uint8_t csm_key) {
    frames.state[i] = static_cast<uint8_t>(state);
    frames.due[i] = tables.envelope_due[state];
    frames.csm_key[i] = csm_key;
  };
  set(0, chip.previous_counter_state, chip.previous_csm_key);
  EnvelopeCounter eg = chip.eg;
  set(1, eg.State(), chip.csm_key);
  frames.quiet = quiet;
  if (quiet) {
    eg.Advance(n - 1);
    frames.state[n] = static_cast<uint8_t>(eg.State());
    if (n > 1) frames.csm_key[n] = 0;
    return;
  }
  for (size_t k = 1; k < n; ++k) {
    eg.Advance();
    set(k + 1, eg.State(), 0);
  }
}

// Whether an envelope of these slots may move within the run: a rate that steps at
// all, or a look needed regardless.
bool EnvelopesMayMove(const ChipState& chip, int first, int last) {
  uint32_t busy = 0;
  for (int i = first; i < last; ++i) busy |= chip.lanes.current_rate[i] | chip.lanes.attention[i];
  return busy != 0;
}

// Samples until the tremolo value next changes, or `limit` if that is later: the
// tremolo position steps every 64 samples, but its value only every few positions.
size_t SamplesToTremoloChange(const ChipState& chip, size_t limit, int changes = 1) {
  size_t samples = kTremoloStepSamples - chip.tremolo_sub;
  uint16_t value = chip.am_value;
  for (uint32_t p = chip.tremolo_position + 1; samples < limit; ++p) {
    const uint16_t next = TremoloValue(chip.am_deep, p % 210);
    if (next != value && --changes == 0) break;
    value = next;
    samples += kTremoloStepSamples;
  }
  return std::min(samples, limit);
}

// Whether no envelope can move in a run from here: every slot at rest or held, no
// attention needed, no CSM key pulse.
bool QuietRun(const ChipState& chip) {
  uint8_t busy = static_cast<uint8_t>(chip.csm_key | chip.previous_csm_key);
  for (int i = 0; i < kLanes; ++i) busy |= chip.lanes.current_rate[i];
  for (int i = 0; i < kLanes; ++i) busy |= chip.lanes.attention[i];
  return busy == 0;
}

// The samples to render in one run: up to the next change of the tremolo value and,
// where a slot has vibrato, the next vibrato step (the lagging slot's steps a sample
// after the others'), and up to the timer overflow that gives a CSM key pulse. A sample
// with a key pulse, and one in which the lagging slot still sees the tremolo value from
// before a step (and has tremolo), is a run of its own.
// Which LFOs reach any slot: the operator registers that say so change only by a write,
// so this holds for a whole RenderSamples.
struct LfoUse {
  bool tremolo = false;
  bool vibrato = false;  // on a slot but the lagging one
};

LfoUse LfosInUse(const ChipState& chip) {
  LfoUse use;
  for (int i = 0; i < kSlotCount; ++i) {
    use.tremolo = use.tremolo || chip.lanes.am_mask[i] != 0;
    use.vibrato = use.vibrato || (chip.slots[i].vibrato && i != kLaggingSlot);
  }
  return use;
}

// Whether a slot with vibrato is in a channel that the run renders.
bool SoundingVibrato(const ChipState& chip) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const bool vibrato =
        chip.slots[ModulatorSlot(ch)].vibrato || chip.slots[CarrierSlot(ch)].vibrato;
    const bool rendered =
        chip.options.always_per_sample || (chip.rhythm && ch >= 6) || !IsChannelSettled(chip, ch);
    if (vibrato && rendered) return true;
  }
  return false;
}

size_t RunLength(const ChipState& chip, size_t count, LfoUse lfos) {
  const bool lagging_tremolo =
      chip.previous_am_value != chip.am_value && chip.lanes.am_mask[kLaggingSlot] != 0;
  if ((chip.csm_key | chip.previous_csm_key) != 0 || lagging_tremolo) return 1;
  // A quiet run outside rhythm mode may be long and pass one change of the tremolo value
  // (RenderChannelSet takes it up), unless the lagging slot, which hears it a sample
  // later, has tremolo.
  const bool long_run = !chip.rhythm && chip.lanes.am_mask[kLaggingSlot] == 0 && QuietRun(chip);
  const size_t longest = std::min(count, long_run ? kMaxRunSamples : kMaxBusyRunSamples);
  size_t n = !lfos.tremolo ? longest : SamplesToTremoloChange(chip, longest, long_run ? 2 : 1);
  const uint32_t into_step = chip.vibrato_counter & (kVibratoStepSamples - 1);
  const size_t to_lagging_step = !chip.slots[kLaggingSlot].vibrato ? n
                                 : into_step == 0                  ? 1
                                                  : kVibratoStepSamples + 1 - into_step;
  // A settled channel's vibrato need not end the run: it is caught up on both sides of
  // the step (RenderRun). The lagging slot's steps a sample later, which that does not
  // follow, so with vibrato there every step ends the run.
  const bool split = lfos.vibrato && (chip.slots[kLaggingSlot].vibrato || SoundingVibrato(chip));
  const size_t to_step = split ? kVibratoStepSamples - into_step : n;
  n = std::min<size_t>({n, to_step, to_lagging_step});
  if (CsmPulsesDue(chip)) {
    // Up to the sample before the overflow, whose pulse begins the next run.
    n = static_cast<size_t>(std::min<uint64_t>(n, SamplesToTimer1Overflow(chip) - 1));
  }
  return n;
}

}  // namespace

// The full envelope step for one slot, for the samples where something may change. It
// runs after this sample's output, which used the level from before the step.
void StepEnvelope(ChipState& chip, int i, const Frame& frame) {
  Slot& slot = chip.slots[i];
  SlotLanes& lanes = chip.lanes;
  const uint32_t level = lanes.level[i];
  const bool key = (slot.key | frame.csm_key) != 0;
  const uint8_t state = slot.state;
  // A rising key only restarts an envelope that is in release.
  const bool retrigger = key && state == kRelease;
  const uint8_t rate = slot.rate[retrigger ? uint8_t{kAttack} : state];
  const uint32_t step = frame.steps[rate];
  uint32_t next = level;
  uint8_t next_state = state;
  if (retrigger) {
    if (rate >= kInstantRateIndex) next = 0;
    next_state = kAttack;
    // The phase starts again from zero: the next sample is one increment on.
    lanes.phase[i] = lanes.increment[i] & kPhaseMask;
  } else if (state == kAttack) {
    if (level == 0) {
      next_state = kDecay;
    } else if (key && step != 0 && rate < kInstantRateIndex) {
      // Exponential approach: level decreases by ceil((level + 1) / 2^(4 - step)).
      next = level + static_cast<uint32_t>(~static_cast<int32_t>(level) >> (4 - step));
    }
  } else {
    // The sustain test is equality: a sustain level set above the present level during
    // the decay lets the decay run on.
    const bool reaches_sustain = state == kDecay && (level >> 4) == slot.sustain_level;
    if (reaches_sustain) next_state = kSustain;
    if (level >= kSilentLevel) {
      next = kMaxLevel;  // forced silence
    } else if (!reaches_sustain && step != 0) {
      next = level + (1u << (step - 1));
    }
  }
  if (!key) next_state = kRelease;
  lanes.level[i] = static_cast<uint16_t>(next & kMaxLevel);
  slot.state = next_state;
  RefreshEnvelopeFlags(chip, i);
  UpdateAttenuation8(chip, i);
}

namespace {

// Settled channels are not moved on run by run: each is left behind, for as many samples
// as it keeps the same increments, and caught up in one skip when its increments change
// (a vibrato step), when it is rendered again, and before anything else reads its
// phases or history (the silent shortcut, and the caller after the last sample).
class ChannelsBehind {
 public:
  // `channel` settled through the next `count` samples.
  void Leave(ChipState& chip, int channel, size_t count) {
    const uint32_t mod_increment = chip.lanes.increment[ModulatorSlot(channel)];
    const uint32_t car_increment = chip.lanes.increment[CarrierSlot(channel)];
    Behind& b = behind_[channel];
    if (b.samples != 0 && (b.mod_increment != mod_increment || b.car_increment != car_increment)) {
      CatchUp(chip, channel);
    }
    b.mod_increment = mod_increment;
    b.car_increment = car_increment;
    b.samples += count;
    any_ = true;
    chip.skipped_channel_samples += count;
  }

  void CatchUp(ChipState& chip, int channel) {
    Behind& b = behind_[channel];
    if (b.samples == 0) return;
    SkipSettledChannel(chip, channel, b.samples, b.mod_increment, b.car_increment);
    b.samples = 0;
  }

  void CatchUpAll(ChipState& chip) {
    if (!any_) return;
    for (int ch = 0; ch < kChannelCount; ++ch) CatchUp(chip, ch);
    any_ = false;
  }

 private:
  struct Behind {
    size_t samples = 0;
    uint32_t mod_increment = 0;
    uint32_t car_increment = 0;
  };
  std::array<Behind, kChannelCount> behind_{};
  bool any_ = false;  // whether a channel may be behind
};

// One run of n samples (n from RunLength): the mix of every channel into `out`, then
// the counters moved on.
template <bool kDac>
void RenderRun(ChipState& chip, int16_t* out, size_t n, LfoUse lfos, ChannelsBehind& behind) {
  // Only a run with more than one set of channels, with the rhythm voices or with no
  // sounding channel reads these; they are cleared where they are.
  std::array<int32_t, kMaxRunSamples> now;
  std::array<int32_t, kMaxRunSamples> late;
  // A channel whose two operators rest silent costs only the few steps that bring its
  // phases and feedback history to the run's end; the others are rendered. A run that
  // holds a CSM key pulse renders every channel.
  const int melodic = chip.rhythm ? 6 : kChannelCount;
  const bool pulse = (chip.csm_key | chip.previous_csm_key) != 0;
  const bool skip = !chip.options.always_per_sample && !pulse;
  std::array<int, kChannelCount> sounding{};
  size_t sounding_count = 0;
  std::array<int, kChannelCount> settled{};
  size_t settled_count = 0;
  // Samples before a vibrato step that the run passes (see RunLength), or n. Only the
  // lagging slot's vibrato is no reason: its step comes a sample later, where the run
  // ends.
  const size_t to_step = kVibratoStepSamples - (chip.vibrato_counter & (kVibratoStepSamples - 1));
  const size_t before_step = lfos.vibrato ? std::min(n, to_step) : n;
  bool envelopes = pulse || (chip.rhythm && EnvelopesMayMove(chip, ModulatorSlot(6), kSlotCount));
  for (int ch = 0; ch < melodic; ++ch) {
    if (skip && IsChannelSettled(chip, ch)) {
      behind.Leave(chip, ch, before_step);
      settled[settled_count++] = ch;
    } else {
      behind.CatchUp(chip, ch);
      sounding[sounding_count++] = ch;
      envelopes = envelopes || EnvelopesMayMove(chip, ModulatorSlot(ch), ModulatorSlot(ch) + 1) ||
                  EnvelopesMayMove(chip, CarrierSlot(ch), CarrierSlot(ch) + 1);
    }
  }
  // Held notes at rest need no envelope counter states but the last.
  RunFrames frames;
  BuildFrames(chip, n, !envelopes, frames);
  frames.tremolo_change = lfos.tremolo ? SamplesToTremoloChange(chip, n) : n;
  if (frames.tremolo_change < n) {
    // Only quiet runs outside rhythm mode pass one (RunLength).
    assert(!envelopes && !chip.rhythm);
    const uint32_t position =
        (chip.tremolo_position +
         (chip.tremolo_sub + static_cast<uint32_t>(frames.tremolo_change)) / kTremoloStepSamples) %
        210;
    frames.am_after = TremoloValue(chip.am_deep, position);
  }
  RunMix mix{now.data(), late.data(), out, chip.delayed_sum};
  if (chip.rhythm || sounding_count == 0 || sounding_count > 3) {
    std::fill_n(now.begin(), n, 0);
    std::fill_n(late.begin(), n, 0);
  }
  if (chip.rhythm || sounding_count == 0) {
    RenderMelodicChannels(chip, n, frames, sounding.data(), sounding_count, mix, Sink::kSums);
    if (chip.rhythm) RenderRhythmGroup(chip, n, frames, now.data(), late.data());
    int32_t delayed = chip.delayed_sum;
    for (size_t k = 0; k < n; ++k) {
      out[k] = MixOutput<kDac>(now[k] + delayed);
      delayed = late[k];
    }
    chip.delayed_sum = delayed;
  } else {
    // The last set of channels writes the output as it goes.
    RenderMelodicChannels(chip, n, frames, sounding.data(), sounding_count, mix,
                          kDac ? Sink::kLastDac : Sink::kLastAccumulator);
    chip.delayed_sum = mix.delayed;
  }

  // What the lagging slot will see of the run's last sample. Where no slot has tremolo
  // a run may pass a tremolo step, so its value is the one at that sample.
  chip.previous_counter_state = frames.state[n];
  chip.previous_csm_key = frames.csm_key[n];
  const uint32_t last_position =
      (chip.tremolo_position + (chip.tremolo_sub + static_cast<uint32_t>(n) - 1) / 64) % 210;
  const uint16_t last_am_value = TremoloValue(chip.am_deep, last_position);
  if (chip.previous_am_value != last_am_value) {
    chip.previous_am_value = last_am_value;
    UpdateAttenuation8(chip, kLaggingSlot);
  }
  AdvanceCounters(chip, n);
  // The settled channels' samples after the step, at the increments it gave them.
  if (before_step < n) {
    for (size_t i = 0; i < settled_count; ++i) behind.Leave(chip, settled[i], n - before_step);
  }
}

}  // namespace

void RefreshEnvelopeFlags(ChipState& chip, int i) {
  const Slot& slot = chip.slots[i];
  SlotLanes& lanes = chip.lanes;
  const uint32_t level = lanes.level[i];
  const uint8_t state = slot.state;
  const bool in_release = state == kRelease;
  const bool silent = state != kAttack && level >= kSilentLevel;
  // Outside attack a step from 511 lands on 511 again, whatever the rate: a slot at rest
  // there (the usual state of a released operator, with any release rate) needs no step.
  const bool at_rest = silent && level == kMaxLevel;
  // In attack only the end of the attack changes the state without a rate step.
  const bool attention = (state == kAttack && level == 0) || (slot.key != 0) == in_release ||
                         (state == kDecay && (level >> 4) == slot.sustain_level) ||
                         (silent && !at_rest);
  lanes.attention[i] = attention ? 1 : 0;
  // A key on in release restarts the envelope in the next sample, whose output is in the
  // sum even from silence.
  const bool restarts = slot.key != 0 && in_release;
  lanes.audible[i] = silent && !restarts ? 0 : -1;
  lanes.current_rate[i] = at_rest ? uint8_t{0} : slot.rate[state];
}

void RenderSamples(ChipState& chip, int16_t* out, size_t count, bool dac) {
  // Outside rhythm mode nothing reads the noise register within these samples, so the
  // melodic runs leave it behind and it is moved on in one jump where it is read: by
  // the rhythm voices, the silent shortcut, and the caller.
  uint32_t noise_behind = 0;
  auto catch_up_noise = [&] {
    chip.noise = JumpNoise(*chip.tables, chip.noise, noise_behind);
    noise_behind = 0;
  };
  constexpr uint32_t kMostNoiseBehind = 1u << (kNoiseJumps - 1);
  ChannelsBehind behind;
  // Worked out at the first run that renders, not for silence.
  std::optional<LfoUse> lfos;
  while (count > 0) {
    StartCsmPulse(chip);
    size_t run = 0;
    if (!chip.options.always_per_sample && IsSettledSilent(chip)) {
      catch_up_noise();
      behind.CatchUpAll(chip);
      run = SkipSilence(chip, count);
      std::fill_n(out, run, int16_t{0});
      chip.skipped_sample_count += run;
    } else {
      if (!lfos) lfos = LfosInUse(chip);
      run = RunLength(chip, count, *lfos);
      if (chip.rhythm) {
        catch_up_noise();
      } else {
        noise_behind += static_cast<uint32_t>(run);
      }
      if (dac) {
        RenderRun<true>(chip, out, run, *lfos, behind);
      } else {
        RenderRun<false>(chip, out, run, *lfos, behind);
      }
      if (noise_behind >= kMostNoiseBehind) catch_up_noise();
    }
    out += run;
    count -= run;
  }
  catch_up_noise();
  behind.CatchUpAll(chip);
}

}  // namespace wavelorn::opl2::detail
