// One sample of the chip: envelopes, phases, operators, the mix and the free-running
// counters.

#include <algorithm>
#include <bit>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

// What every slot of this sample shares.
struct Frame {
  const uint8_t* steps;   // envelope step per rate index for this sample's counters
  const int16_t* linear;  // Tables::linear
  uint16_t am;            // tremolo attenuation
  uint8_t csm_key;
};

// The hi-hat reads the noise output (bit 22) at its slot; the snare drum reads it three
// register steps later, which is bit 19 of the same state.
constexpr int kHiHatNoiseBit = 22;
constexpr int kSnareNoiseBit = 19;

struct EnvelopeResult {
  uint32_t attenuation;  // total attenuation for this sample's output, 0..511
  bool audible;          // whether the output enters the sum
  bool retrigger;
};

// The envelope generator for one slot and one sample. The output uses the level at the
// start of the sample; the step is taken after.
inline EnvelopeResult RunEnvelope(Slot& slot, const Frame& frame) {
  const uint32_t level = slot.level;
  const uint32_t attenuation =
      std::min<uint32_t>(level + slot.attenuation_base + (frame.am & slot.am_mask), kMaxLevel);
  const bool key = (slot.key | frame.csm_key) != 0;
  const uint8_t state = slot.state;
  // A rising key only restarts an envelope that is in release.
  const bool retrigger = key && state == kRelease;
  const uint8_t rate = slot.rate[retrigger ? uint8_t{kAttack} : state];
  const uint32_t step = frame.steps[rate];
  // Outside attack, a level this low is forced to silence and its output is left out of
  // the sum (except in the sample of a retrigger).
  const bool silent = state != kAttack && level >= kSilentLevel;
  uint32_t next = level;
  uint8_t next_state = state;
  if (retrigger) {
    if (rate >= kInstantRateIndex) next = 0;
    next_state = kAttack;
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
    if (silent) {
      next = kMaxLevel;
    } else if (!reaches_sustain && step != 0) {
      next = level + (1u << (step - 1));
    }
  }
  if (!key) next_state = kRelease;
  slot.level = static_cast<uint16_t>(next & kMaxLevel);
  slot.state = next_state;
  return {attenuation, retrigger || !silent, retrigger};
}

// Returns the 10-bit phase of this sample and advances the accumulator (from zero on a
// retrigger, so the next sample starts at one increment).
inline uint32_t RunPhase(Slot& slot, bool retrigger) {
  const uint32_t phase10 = slot.phase >> 9;
  slot.phase = ((retrigger ? 0 : slot.phase) + slot.increment) & kPhaseMask;
  return phase10;
}

// The operator output: log-sine, attenuation, exponent, sign by ones' complement.
inline int32_t Output(const uint16_t* wave, const int16_t* linear, uint32_t phase10,
                      uint32_t attenuation) {
  const uint32_t entry = wave[phase10 & 1023];
  const uint32_t lambda = std::min<uint32_t>((entry & kWaveLogMask) + (attenuation << 3), 4095);
  const int32_t magnitude = linear[lambda];
  const int32_t negative = -static_cast<int32_t>(entry >> 15);
  return magnitude ^ negative;
}

// A two-operator channel. The modulator's output goes to modulator_sum when its CON
// latch says additive; the carrier's to carrier_sum.
inline void RenderMelodic(Slot& mod, Slot& car, const Frame& frame, int32_t& modulator_sum,
                          int32_t& carrier_sum) {
  const EnvelopeResult me = RunEnvelope(mod, frame);
  const uint32_t mod_phase = RunPhase(mod, me.retrigger);
  const int32_t feedback = ((mod.out_prev1 + mod.out_prev2) >> mod.feedback_shift) & mod.feedback_mask;
  const int32_t mod_out =
      Output(mod.wave, frame.linear, mod_phase + static_cast<uint32_t>(feedback), me.attenuation);
  mod.out_prev2 = mod.out_prev1;
  mod.out_prev1 = mod_out;

  const EnvelopeResult ce = RunEnvelope(car, frame);
  const uint32_t car_phase = RunPhase(car, ce.retrigger);
  const uint32_t modulation = car.connection ? 0 : static_cast<uint32_t>(mod_out);
  const int32_t car_out = Output(car.wave, frame.linear, car_phase + modulation, ce.attenuation);

  if (me.audible && mod.connection) modulator_sum += mod_out;
  if (ce.audible) carrier_sum += car_out;
}

inline int32_t Bit(uint32_t value, int bit) { return static_cast<int32_t>((value >> bit) & 1); }

// Rhythm mode: channel 6 is the bass drum, channels 7 and 8 four single-operator voices
// whose phases are derived from the hi-hat's and top cymbal's accumulators and the
// noise. Every rhythm output counts twice.
//
// Timing, as the die shows it: the hi-hat's slot comes before the top cymbal's, so the
// hi-hat sees the cymbal's phase of the previous sample. The top cymbal is evaluated a
// sample ahead of its place in the mix: it uses the previous sample's hi-hat phase and
// shared counters (previous_frame), and unlike the other carriers of channels 6-8 its
// output is not delayed. The noise register steps once per slot, so the snare drum,
// three slots after the hi-hat, reads it three steps later.
void RenderRhythm(ChipState& chip, const Frame& frame, const Frame& previous_frame,
                  int32_t& now_sum, int32_t& late_sum) {
  auto& s = chip.slots;
  int32_t bass_drum = 0;
  int32_t unused = 0;
  RenderMelodic(s[ModulatorSlot(6)], s[CarrierSlot(6)], frame, unused, bass_drum);
  late_sum += 2 * bass_drum;

  Slot& hh = s[ModulatorSlot(7)];
  Slot& sd = s[CarrierSlot(7)];
  Slot& tom = s[ModulatorSlot(8)];
  Slot& tc = s[CarrierSlot(8)];
  const EnvelopeResult hh_env = RunEnvelope(hh, frame);
  const uint32_t hh_own = RunPhase(hh, hh_env.retrigger);
  const EnvelopeResult tom_env = RunEnvelope(tom, frame);
  const uint32_t tom_phase = RunPhase(tom, tom_env.retrigger);
  const EnvelopeResult sd_env = RunEnvelope(sd, frame);
  (void)RunPhase(sd, sd_env.retrigger);  // runs, but the snare's phase comes from the hi-hat
  const EnvelopeResult tc_env = RunEnvelope(tc, previous_frame);
  const uint32_t tc_own = RunPhase(tc, tc_env.retrigger);

  auto ring = [](uint32_t h, uint32_t t) {
    return (Bit(h, 2) ^ Bit(h, 7)) | (Bit(h, 3) ^ Bit(t, 5)) | (Bit(t, 3) ^ Bit(t, 5));
  };
  const int32_t hh_ring = ring(hh_own, chip.tc_previous_phase10);
  const int32_t tc_ring = ring(chip.hh_previous_phase10, tc_own);
  const int32_t hh_noise = Bit(chip.noise, kHiHatNoiseBit);
  const int32_t sd_noise = Bit(chip.noise, kSnareNoiseBit);
  const int32_t h8 = Bit(hh_own, 8);
  const uint32_t hh_phase = static_cast<uint32_t>((hh_ring << 9) | ((hh_ring ^ hh_noise) ? 0xD0 : 0x34));
  const uint32_t sd_phase = static_cast<uint32_t>((h8 << 9) | ((h8 ^ sd_noise) << 8));
  const uint32_t tc_phase = static_cast<uint32_t>((tc_ring << 9) | 0x100);

  const int32_t hh_out = Output(hh.wave, frame.linear, hh_phase, hh_env.attenuation);
  const int32_t tom_out = Output(tom.wave, frame.linear, tom_phase, tom_env.attenuation);
  const int32_t sd_out = Output(sd.wave, frame.linear, sd_phase, sd_env.attenuation);
  const int32_t tc_out = Output(tc.wave, frame.linear, tc_phase, tc_env.attenuation);
  hh.out_prev2 = hh.out_prev1;
  hh.out_prev1 = hh_out;
  tom.out_prev2 = tom.out_prev1;
  tom.out_prev1 = tom_out;
  if (hh_env.audible) now_sum += 2 * hh_out;
  if (tom_env.audible) now_sum += 2 * tom_out;
  if (tc_env.audible) now_sum += 2 * tc_out;
  if (sd_env.audible) late_sum += 2 * sd_out;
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
    const uint32_t c = chip.eg_counter;
    chip.eg_z = (c & 0x1FFF) ? 1 + static_cast<uint32_t>(std::countr_zero(c)) : 0;
    chip.eg_q = c & 3;
    chip.eg_counter = (c + 1) & 0x3FFFF;
  }
  chip.eg_parity ^= 1;

  if (++chip.tremolo_sub == 64) {
    chip.tremolo_sub = 0;
    chip.tremolo_position = chip.tremolo_position == 209 ? 0 : chip.tremolo_position + 1;
    const uint32_t p = chip.tremolo_position;
    const uint32_t v = p < 105 ? p : 210 - p;
    chip.am_value = static_cast<uint16_t>(chip.am_deep ? v >> 2 : v >> 4);
  }
  chip.vibrato_counter = (chip.vibrato_counter + 1) & 8191;
  const uint32_t vibrato_position = chip.vibrato_counter >> 10;
  if (vibrato_position != chip.vibrato_position) {
    chip.vibrato_position = vibrato_position;
    for (Slot& slot : chip.slots) {
      if (slot.vibrato) UpdateIncrement(chip, slot);
    }
  }

  // The noise register steps once per slot: 18 steps, done nine at a time
  // (x^23 + x^9 + 1, new bit 0 = bit 22 XOR bit 8; never all zero once running).
  for (int i = 0; i < 2; ++i) {
    const uint32_t n = chip.noise;
    chip.noise = ((n << 9) | (((n >> 14) ^ n) & 0x1FF)) & 0x7FFFFF;
  }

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

}  // namespace

int16_t RenderSample(ChipState& chip) {
  const Tables& tables = *chip.tables;
  const Frame frame{tables.envelope_step[EnvelopeCounterIndex(static_cast<int>(chip.eg_parity),
                                                              static_cast<int>(chip.eg_z),
                                                              static_cast<int>(chip.eg_q))]
                        .data(),
                    tables.linear.data(), chip.am_value, chip.csm_key};
  auto& s = chip.slots;
  const uint32_t hh_phase10 = s[ModulatorSlot(7)].phase >> 9;
  const uint32_t tc_phase10 = s[CarrierSlot(8)].phase >> 9;
  int32_t now_sum = 0;
  int32_t late_sum = 0;
  for (int channel = 0; channel < 6; ++channel) {
    RenderMelodic(s[ModulatorSlot(channel)], s[CarrierSlot(channel)], frame, now_sum, now_sum);
  }
  if (chip.rhythm) {
    const Frame previous_frame{chip.previous_steps, tables.linear.data(), chip.previous_am_value,
                               chip.previous_csm_key};
    RenderRhythm(chip, frame, previous_frame, now_sum, late_sum);
  } else {
    // The carriers of channels 6-8 reach the output one sample after everything else.
    for (int channel = 6; channel < 9; ++channel) {
      RenderMelodic(s[ModulatorSlot(channel)], s[CarrierSlot(channel)], frame, now_sum, late_sum);
    }
  }
  chip.hh_previous_phase10 = hh_phase10;
  chip.tc_previous_phase10 = tc_phase10;
  chip.previous_steps = frame.steps;
  chip.previous_am_value = frame.am;
  chip.previous_csm_key = frame.csm_key;
  const int32_t total = now_sum + chip.delayed_sum;
  chip.delayed_sum = late_sum;
  AdvanceCounters(chip);
  return static_cast<int16_t>(std::clamp(total, -32768, 32767));
}

}  // namespace wavelorn::opl2::detail
