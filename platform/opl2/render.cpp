// The sample loop: envelopes, phases, operators, the mix and the free-running counters.
//
// One sample first runs the envelopes and phases of all eighteen slots (attenuation and
// phase as whole vectors over the padded lanes, the envelope step only where one is
// due), then the operators channel by channel, unrolled at compile time, then the mix
// and the counters.

#include <algorithm>
#include <bit>
#include <utility>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

// The hi-hat reads the noise output (bit 22) at its slot; the snare drum reads it three
// register steps later, which is bit 19 of the same state.
constexpr int kHiHatNoiseBit = 22;
constexpr int kSnareNoiseBit = 19;

constexpr int kHiHatSlot = ModulatorSlot(7);
constexpr int kSnareSlot = CarrierSlot(7);
constexpr int kTomSlot = ModulatorSlot(8);
constexpr int kCymbalSlot = CarrierSlot(8);
static_assert(kCymbalSlot == kLaggingSlot);

// The shared counters as the slots of one sample see them.
struct Frame {
  const uint8_t* steps;  // envelope step per rate index
  uint64_t due;          // the rate indices that step (a bit each)
  uint16_t am;           // tremolo attenuation
  uint8_t csm_key;
};

Frame MakeFrame(const Tables& tables, int counter_state, uint16_t am, uint8_t csm_key) {
  return Frame{tables.envelope_step[counter_state].data(), tables.envelope_due[counter_state], am,
               csm_key};
}

// What the operators of one sample read: their phases before this sample's increment,
// and the lanes of attenuation and of being in the sum.
struct SlotSample {
  alignas(16) std::array<uint32_t, kLanes> phase10;  // this sample's 10-bit phase
  const uint16_t* attenuation8;
  const int32_t* audible;
};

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

template <int kSlot>
inline void CheckEnvelope(ChipState& chip, const Frame& frame) {
  const SlotLanes& lanes = chip.lanes;
  if ((frame.steps[lanes.current_rate[kSlot]] | lanes.attention[kSlot] | frame.csm_key) != 0) {
    StepEnvelope(chip, kSlot, frame);
  }
}

// The phases of every slot for this sample, and the accumulators one increment on.
inline void RunPhases(SlotLanes& lanes, SlotSample& out) {
  for (int i = 0; i < kLanes; ++i) {
    const uint32_t phase = lanes.phase[i];
    out.phase10[i] = phase >> 9;
    lanes.phase[i] = (phase + lanes.increment[i]) & kPhaseMask;
  }
}

// The envelopes of every slot, after the outputs of the sample. The lagging slot runs on
// the previous sample's shared counters.
inline void RunEnvelopes(ChipState& chip, const Frame& frame, const Frame& lagging_frame) {
  const SlotLanes& lanes = chip.lanes;
  // Most slots in most samples take no envelope step and change nothing.
  if (((frame.due & lanes.rates_in_use) | lanes.attention_slots | frame.csm_key) != 0) {
    [&]<int... kSlot>(std::integer_sequence<int, kSlot...>) {
      ((kSlot != kLaggingSlot ? CheckEnvelope<kSlot>(chip, frame) : void()), ...);
    }
    (std::make_integer_sequence<int, kSlotCount>{});
  }
  CheckEnvelope<kLaggingSlot>(chip, lagging_frame);
}

// A CSM key pulse restarts every envelope in release, and a restarted operator is in the
// sum of that sample even from silence.
void AddCsmRestarts(const ChipState& chip, const Frame& frame, const Frame& lagging_frame,
                    std::array<int32_t, kLanes>& audible) {
  for (int i = 0; i < kSlotCount; ++i) {
    const uint8_t pulse = i == kLaggingSlot ? lagging_frame.csm_key : frame.csm_key;
    audible[i] = chip.lanes.audible[i] | (pulse && chip.slots[i].state == kRelease ? -1 : 0);
  }
}

// The operator output: log-sine and sign from the wave table, then attenuation and the
// exponent in one lookup.
inline int32_t Output(const Tables& tables, const uint16_t* wave, uint32_t phase10,
                      uint32_t attenuation8) {
  return tables.output[wave[phase10 & 1023] + attenuation8];
}

// The modulator of a melodic channel, with its own feedback.
inline int32_t ModulatorOutput(const Tables& tables, Slot& mod, const SlotSample& in, int index) {
  const int32_t feedback =
      ((mod.out_prev1 + mod.out_prev2) >> mod.feedback_shift) & mod.feedback_mask;
  const int32_t out = Output(tables, mod.wave, in.phase10[index] + static_cast<uint32_t>(feedback),
                             in.attenuation8[index]);
  mod.out_prev2 = mod.out_prev1;
  mod.out_prev1 = out;
  return out;
}

// One two-operator channel. The carriers of channels 6-8 reach the output one sample
// after everything else; the lagging carrier of channel 8 gets there by computing the
// sample before, from its modulator's output of that sample.
template <int kChannel>
inline void RenderChannel(ChipState& chip, const SlotSample& in, int32_t& now_sum,
                          int32_t& late_sum) {
  constexpr int m = ModulatorSlot(kChannel);
  constexpr int c = CarrierSlot(kChannel);
  constexpr bool kLagging = c == kLaggingSlot;
  const Tables& tables = *chip.tables;
  const int32_t mod_before = chip.slots[m].out_prev1;
  const int32_t mod_out = ModulatorOutput(tables, chip.slots[m], in, m);
  const Slot& car = chip.slots[c];
  // CON 0: the whole 13-bit modulator output is added to the carrier's phase.
  const uint32_t modulation =
      static_cast<uint32_t>((kLagging ? mod_before : mod_out) & ~car.connection_mask);
  const int32_t car_out = Output(tables, car.wave, in.phase10[c] + modulation, in.attenuation8[c]);
  now_sum += mod_out & chip.slots[m].connection_mask & in.audible[m];
  if constexpr (kChannel < 6 || kLagging) {
    now_sum += car_out & in.audible[c];
  } else {
    late_sum += car_out & in.audible[c];
  }
}

template <int... kChannel>
inline void RenderChannels(ChipState& chip, const SlotSample& in, int32_t& now_sum,
                           int32_t& late_sum, std::integer_sequence<int, kChannel...>) {
  (RenderChannel<kChannel>(chip, in, now_sum, late_sum), ...);
}

// Rhythm mode: channel 6 is the bass drum, channels 7 and 8 four single-operator voices
// whose phases are derived from the hi-hat's and top cymbal's accumulators and the
// noise. Every rhythm output counts twice.
//
// Timing, as the die shows it: the hi-hat's slot comes before the top cymbal's, so the
// hi-hat sees the cymbal's phase of the previous pass, and the cymbal the hi-hat's of its
// own pass. The cymbal is the lagging slot: in sample n it computes pass n-1, so its
// phase is already the one the hi-hat of pass n reads, and it takes the hi-hat's phase
// of the previous sample. The noise register steps once per slot, so the snare drum,
// three slots after the hi-hat, reads it three steps later.
void RenderRhythm(ChipState& chip, const SlotSample& in, int32_t& now_sum, int32_t& late_sum) {
  const Tables& tables = *chip.tables;
  auto& s = chip.slots;
  // Bass drum: ordinary two-operator FM, only the carrier is heard (CON only removes the
  // modulation).
  const int32_t bd_mod = ModulatorOutput(tables, s[ModulatorSlot(6)], in, ModulatorSlot(6));
  const int bd = CarrierSlot(6);
  const uint32_t bd_modulation = static_cast<uint32_t>(bd_mod & ~s[bd].connection_mask);
  late_sum += 2 * (Output(tables, s[bd].wave, in.phase10[bd] + bd_modulation, in.attenuation8[bd]) &
                   in.audible[bd]);

  const uint32_t hh_own = in.phase10[kHiHatSlot];
  const uint32_t tc_own = in.phase10[kCymbalSlot];
  const int32_t hh_ring = RhythmRing(hh_own, tc_own);
  const int32_t tc_ring = RhythmRing(chip.hh_previous_phase10, tc_own);
  const int32_t hh_noise = Bit(chip.noise, kHiHatNoiseBit);
  const int32_t sd_noise = Bit(chip.noise, kSnareNoiseBit);
  const int32_t h8 = Bit(hh_own, 8);
  const uint32_t hh_phase =
      static_cast<uint32_t>((hh_ring << 9) | ((hh_ring ^ hh_noise) ? 0xD0 : 0x34));
  const uint32_t sd_phase = static_cast<uint32_t>((h8 << 9) | ((h8 ^ sd_noise) << 8));
  const uint32_t tc_phase = static_cast<uint32_t>((tc_ring << 9) | 0x100);

  Slot& hh = s[kHiHatSlot];
  Slot& tom = s[kTomSlot];
  const int32_t hh_out = Output(tables, hh.wave, hh_phase, in.attenuation8[kHiHatSlot]);
  const int32_t tom_out = Output(tables, tom.wave, in.phase10[kTomSlot], in.attenuation8[kTomSlot]);
  const int32_t sd_out = Output(tables, s[kSnareSlot].wave, sd_phase, in.attenuation8[kSnareSlot]);
  const int32_t tc_out =
      Output(tables, s[kCymbalSlot].wave, tc_phase, in.attenuation8[kCymbalSlot]);
  hh.out_prev2 = hh.out_prev1;
  hh.out_prev1 = hh_out;
  tom.out_prev2 = tom.out_prev1;
  tom.out_prev1 = tom_out;
  now_sum += 2 * ((hh_out & in.audible[kHiHatSlot]) + (tom_out & in.audible[kTomSlot]) +
                  (tc_out & in.audible[kCymbalSlot]));
  late_sum += 2 * (sd_out & in.audible[kSnareSlot]);
}

void TickTimer(Timer& timer, bool& overflow) {
  if (!timer.running) return;
  if (++timer.count == 0) {  // passed 255
    if (!timer.masked) timer.flag = true;
    timer.count = timer.preset;
    overflow = true;
  }
}

void AdvanceCounters(ChipState& chip) {
  if (chip.eg_parity) {
    LatchEnvelopeCounter(chip);
    StepEnvelopeCounter(chip, 1);
  }
  chip.eg_parity ^= 1;

  if (++chip.tremolo_sub == 64) {
    chip.tremolo_sub = 0;
    chip.tremolo_position = chip.tremolo_position == 209 ? 0 : chip.tremolo_position + 1;
    UpdateTremolo(chip);
  }
  chip.vibrato_counter = (chip.vibrato_counter + 1) & 8191;
  const uint32_t vibrato_step = chip.vibrato_counter & 1023;
  if (vibrato_step == 0) {
    chip.vibrato_position = chip.vibrato_counter >> 10;
    for (int i = 0; i < kSlotCount; ++i) {
      if (chip.slots[i].vibrato && i != kLaggingSlot) UpdateIncrement(chip, i);
    }
  } else if (vibrato_step == 1 && chip.slots[kLaggingSlot].vibrato) {
    UpdateIncrement(chip, kLaggingSlot);  // the lagging slot's vibrato steps a sample later
  }

  // The noise register steps once per slot; never all zero once running.
  chip.noise = StepNoise(chip.noise);

  ++chip.sample_count;
  chip.csm_key = 0;
  bool timer1_overflow = false;
  bool timer2_overflow = false;
  const uint64_t lfo = chip.sample_count + 5;
  if ((lfo & 3) == 0) TickTimer(chip.timer1, timer1_overflow);
  if ((lfo & 15) == 0) TickTimer(chip.timer2, timer2_overflow);
  // CSM: every timer 1 overflow keys every channel on for one sample.
  if (timer1_overflow && chip.csm) chip.csm_key = 1;
}

inline int16_t RenderSample(ChipState& chip) {
  const Tables& tables = *chip.tables;
  const int counter_state = EnvelopeCounterState(chip);
  const Frame frame = MakeFrame(tables, counter_state, chip.am_value, chip.csm_key);
  const Frame previous =
      MakeFrame(tables, chip.previous_counter_state, chip.previous_am_value, chip.previous_csm_key);
  SlotSample in;
  RunPhases(chip.lanes, in);
  in.attenuation8 = chip.lanes.attenuation8.data();
  in.audible = chip.lanes.audible.data();
  std::array<int32_t, kLanes> csm_audible{};
  if ((frame.csm_key | previous.csm_key) != 0) {
    AddCsmRestarts(chip, frame, previous, csm_audible);
    in.audible = csm_audible.data();
  }

  int32_t now_sum = 0;
  int32_t late_sum = 0;
  if (chip.rhythm) {
    RenderChannels(chip, in, now_sum, late_sum, std::make_integer_sequence<int, 6>{});
    RenderRhythm(chip, in, now_sum, late_sum);
  } else {
    RenderChannels(chip, in, now_sum, late_sum, std::make_integer_sequence<int, kChannelCount>{});
  }
  RunEnvelopes(chip, frame, previous);
  chip.hh_previous_phase10 = in.phase10[kHiHatSlot];
  chip.previous_counter_state = counter_state;
  chip.previous_csm_key = frame.csm_key;
  if (chip.previous_am_value != frame.am) {
    chip.previous_am_value = frame.am;
    UpdateAttenuation8(chip, kLaggingSlot);
  }
  const int32_t total = now_sum + chip.delayed_sum;
  chip.delayed_sum = late_sum;
  AdvanceCounters(chip);
  return static_cast<int16_t>(std::clamp(total, -32768, 32767));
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
  const uint8_t rate = at_rest ? uint8_t{0} : slot.rate[state];
  lanes.attention[i] = attention ? 1 : 0;
  // A key on in release restarts the envelope in the next sample, whose output is in the
  // sum even from silence.
  const bool restarts = slot.key != 0 && in_release;
  lanes.audible[i] = silent && !restarts ? 0 : -1;
  if (i != kLaggingSlot) {
    const uint8_t old_rate = lanes.current_rate[i];
    if (rate != old_rate) {
      if (--lanes.rate_users[old_rate] == 0) lanes.rates_in_use &= ~(uint64_t{1} << old_rate);
      if (lanes.rate_users[rate]++ == 0) lanes.rates_in_use |= uint64_t{1} << rate;
    }
    const uint32_t bit = 1u << i;
    lanes.attention_slots = attention ? lanes.attention_slots | bit : lanes.attention_slots & ~bit;
  }
  lanes.current_rate[i] = rate;
}

void RenderSamples(ChipState& chip, int16_t* out, size_t count, bool dac) {
  // While the chip sounds it is looked at again every so often, so that the rest of a
  // block after a note has died away takes the shortcut.
  constexpr size_t kSoundingRunSamples = 64;
  while (count > 0) {
    size_t run = 0;
    if (!chip.options.always_per_sample && IsSettledSilent(chip)) {
      run = SkipSilence(chip, count);
      std::fill_n(out, run, int16_t{0});
      chip.skipped_sample_count += run;
    } else {
      run = std::min(count, kSoundingRunSamples);
      if (dac) {
        for (size_t i = 0; i < run; ++i) out[i] = DacOutput(RenderSample(chip));
      } else {
        for (size_t i = 0; i < run; ++i) out[i] = RenderSample(chip);
      }
    }
    out += run;
    count -= run;
  }
}

}  // namespace wavelorn::opl2::detail
