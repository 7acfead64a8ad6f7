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

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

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

// Longest run, of held notes alone. A run in which an envelope may move is shorter: a
// sounding chip is looked at again after it, so that the rest of a block after a note
// has died away takes the silent shortcut, and a channel that has fallen silent stops
// costing.
constexpr size_t kMaxRunSamples = 1024;
constexpr size_t kMaxBusyRunSamples = 256;
constexpr uint32_t kTremoloStepSamples = 64;
constexpr uint32_t kVibratoStepSamples = 1024;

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
  std::array<uint8_t, kMaxRunSamples + 1> csm_key{};  // a key pulse only ever in 0 or 1
  bool quiet = false;
  // In a quiet run the tremolo value may change once: from sample tremolo_change on (n
  // where it does not) it is am_after.
  size_t tremolo_change = 0;
  uint16_t am_after = 0;

  Frame At(const Tables& tables, size_t i) const {
    return Frame{tables.envelope_step[state[i]].data(), due[i], csm_key[i]};
  }
};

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
    const bool vibrato = chip.slots[ModulatorSlot(ch)].vibrato || chip.slots[CarrierSlot(ch)].vibrato;
    const bool rendered = chip.options.always_per_sample || (chip.rhythm && ch >= 6) ||
                          !IsChannelSettled(chip, ch);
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

inline bool EnvelopeMayMove(const ChipState& chip, int i, const Frame& frame) {
  const SlotLanes& lanes = chip.lanes;
  return (frame.steps[lanes.current_rate[i]] | lanes.attention[i] | frame.csm_key) != 0;
}

// Whether a slot's output is in the sum in the first sample of a run. A CSM key pulse
// restarts every envelope in release, and a restarted operator is in the sum of that
// sample even from silence.
int32_t AudibleAtStart(const ChipState& chip, int i, const RunFrames& frames) {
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

// What an envelope gives an operator within a run, changed only by an envelope step.
struct OperatorLevel {
  const int16_t* output;  // Tables::output from the attenuation on: indexed by wave entry
  int32_t sum_mask;    // all ones when the output enters the sum
  uint64_t rate_bit;   // the present rate index, as a bit against Frame::due
  uint64_t attention;  // nonzero when the envelope may move without a rate step
};

OperatorLevel LoadLevel(const ChipState& chip, int i, int32_t audible) {
  const SlotLanes& lanes = chip.lanes;
  return OperatorLevel{chip.tables->output.data() + lanes.attenuation8[i], audible,
                       uint64_t{1} << lanes.current_rate[i], lanes.attention[i]};
}

// A carrier's output only ever enters the sum, so one that is out of it plays a wave of
// true zeros instead of being masked.
const uint16_t* CarrierWave(const ChipState& chip, int i, int32_t audible) {
  return audible != 0 ? chip.slots[i].wave : chip.tables->silent_wave.data();
}

// Where a melodic channel's carrier is heard: channels 0-5 in the sample it computes,
// 6 and 7 a sample later, and 8, the lagging slot, computes the sample before and so is
// heard at once. The render loop is built for each of these.
enum class Kind { kNow, kLate, kLagging };

constexpr Kind KindOf(int channel) {
  return channel < 6 ? Kind::kNow : CarrierSlot(channel) == kLaggingSlot ? Kind::kLagging
                                                                          : Kind::kLate;
}

// One melodic channel's state in locals for a run.
struct ChannelRun {
  int mod_slot;
  int car_slot;
  // The modulator's phase in the low half, the carrier's in the high half, moved on by
  // one addition of both increments. Within a run neither half carries into the other:
  // a phase starts below 2^19 and an increment is below 2^20, so 256 samples stay below
  // 2^29.
  uint64_t phases;
  uint64_t increments;
  static_assert(kMaxRunSamples * (uint64_t{1} << 20) + (uint64_t{1} << 19) < (uint64_t{1} << 32));
  // The modulator's last two outputs, in 64 bits so that the feedback indexes a table
  // without a widening on the feedback loop.
  int64_t prev1;
  int64_t prev2;
  // The feedback is (prev1 + prev2) * 2^(FB + 7) >> 16 (0 for FB 0), fewer
  // instructions where channels share the time; a channel alone takes the shorter way
  // round its loop, (prev1 + prev2) >> (9 - FB), with FB 0 a loop of its own.
  int64_t feedback_multiplier;
  uint32_t feedback_shift;
  int32_t mod_connection;   // all ones when CON sends the modulator to the sum
  int32_t modulation_mask;  // all ones when the carrier takes the modulator's output
  const uint16_t* mod_wave;
  const int16_t* mod_table;  // when the modulator holds its level: ModulatorTables
  const uint16_t* car_wave;
  OperatorLevel mod;
  OperatorLevel car;
  uint32_t last_mod_phase10;
};

ChannelRun LoadChannel(const ChipState& chip, int channel, const RunFrames& frames) {
  const int m = ModulatorSlot(channel);
  const int c = CarrierSlot(channel);
  const SlotLanes& lanes = chip.lanes;
  const Slot& mod = chip.slots[m];
  const Slot& car = chip.slots[c];
  ChannelRun ch{};
  ch.mod_slot = m;
  ch.car_slot = c;
  ch.phases = lanes.phase[m] | (uint64_t{lanes.phase[c]} << 32);
  ch.increments = lanes.increment[m] | (uint64_t{lanes.increment[c]} << 32);
  ch.prev1 = mod.out_prev1;
  ch.prev2 = mod.out_prev2;
  const auto multiplier = static_cast<uint32_t>(mod.feedback_multiplier);
  ch.feedback_multiplier = mod.feedback_multiplier;
  ch.feedback_shift = multiplier == 0 ? 0 : 16 - static_cast<uint32_t>(std::countr_zero(multiplier));
  ch.mod_connection = mod.connection_mask;
  ch.modulation_mask = ~car.connection_mask;
  ch.mod_wave = mod.wave;
  ch.mod = LoadLevel(chip, m, AudibleAtStart(chip, m, frames) & mod.connection_mask);
  ch.car = LoadLevel(chip, c, AudibleAtStart(chip, c, frames));
  ch.car_wave = CarrierWave(chip, c, ch.car.sum_mask);
  return ch;
}

void StoreChannel(ChipState& chip, const ChannelRun& ch) {
  const int m = ch.mod_slot;
  const int c = ch.car_slot;
  chip.lanes.phase[m] = static_cast<uint32_t>(ch.phases) & kPhaseMask;
  chip.lanes.phase[c] = static_cast<uint32_t>(ch.phases >> 32) & kPhaseMask;
  chip.slots[m].out_prev1 = static_cast<int32_t>(ch.prev1);
  chip.slots[m].out_prev2 = static_cast<int32_t>(ch.prev2);
  if (m == kHiHatSlot) chip.hh_previous_phase10 = ch.last_mod_phase10 & 1023;
}

// An envelope step within a run: the slot's phase goes through the chip (a restart sets
// it), and the operator takes its new level.
[[gnu::noinline]] void StepInRun(ChipState& chip, int slot, uint32_t& phase, OperatorLevel& level,
                                 int32_t connection, const Frame& frame) {
  chip.lanes.phase[slot] = phase & kPhaseMask;
  StepEnvelope(chip, slot, frame);
  phase = chip.lanes.phase[slot];
  level = LoadLevel(chip, slot, chip.lanes.audible[slot] & connection);
}

// How a channel's modulator is computed in a run: from its wave and attenuation, or,
// when it holds its level, from its ModulatorTables entry, with the connection known:
// FM, or additive with the modulator in the sum.
enum class ModPath { kWave, kTableFm, kTableAdditive };

// Sample k of a run for one melodic channel. The carriers of channels 6-8 reach the
// output one sample after everything else; the lagging carrier of channel 8 gets there
// by computing the sample before, from its modulator's output of that sample.
template <Kind kKind, bool kEnvelopes, ModPath kModPath, bool kFeedback>
inline void RenderChannelSample(ChipState& chip, ChannelRun& ch, size_t k, const RunFrames& frames,
                                int32_t& now_sum, int32_t& late_sum) {
  constexpr bool kLagging = kKind == Kind::kLagging;
  const Tables& tables = *chip.tables;
  // The accumulators run on in 32 bits within a run, which wrap as the chip's 19 do
  // below bit 19; the top bits are cut where they are stored and where a phase is read.
  const uint32_t mod_phase10 = static_cast<uint32_t>(ch.phases) >> 9;
  const auto car_phase10 = static_cast<uint32_t>(ch.phases >> 41);
  ch.phases += ch.increments;
  int64_t mod_out = 0;
  if constexpr (kModPath == ModPath::kWave) {
    const auto feedback =
        static_cast<int32_t>(((ch.prev1 + ch.prev2) * ch.feedback_multiplier) >> 16);
    mod_out = ch.mod.output[ch.mod_wave[(mod_phase10 + static_cast<uint32_t>(feedback)) & 1023]];
  } else {
    // The phase's part is looked up off the feedback loop, which is then a sum, a shift
    // and a load; without feedback there is no loop at all. The empty asm keeps the
    // compiler from moving the phase's addition back onto the loop.
    const int16_t* at_phase = ch.mod_table + (mod_phase10 & 1023);
    asm("" : "+r"(at_phase));
    mod_out = kFeedback ? at_phase[(ch.prev1 + ch.prev2) >> ch.feedback_shift] : at_phase[0];
  }
  // CON 0: the whole 13-bit modulator output is added to the carrier's phase.
  const auto heard = static_cast<int32_t>(kLagging ? ch.prev1 : mod_out);
  ch.prev2 = ch.prev1;
  ch.prev1 = mod_out;
  const int32_t modulation = kModPath == ModPath::kTableFm         ? heard
                             : kModPath == ModPath::kTableAdditive ? 0
                                                                   : heard & ch.modulation_mask;
  const int32_t car_out =
      ch.car.output[ch.car_wave[(car_phase10 + static_cast<uint32_t>(modulation)) & 1023]];
  if constexpr (kModPath == ModPath::kTableAdditive) {
    now_sum += static_cast<int32_t>(mod_out);
  } else if constexpr (kModPath == ModPath::kWave) {
    now_sum += static_cast<int32_t>(mod_out) & ch.mod.sum_mask;
  }
  if constexpr (kKind == Kind::kLate) {
    late_sum += car_out;
  } else {
    now_sum += car_out;
  }
  if constexpr (kKind == Kind::kLate) ch.last_mod_phase10 = mod_phase10;  // the hi-hat's slot

  // The envelopes, after the outputs. The lagging carrier runs on the counters of the
  // sample before.
  if constexpr (!kEnvelopes) return;
  const size_t car_at = kLagging ? k : k + 1;
  if (((frames.due[k + 1] & ch.mod.rate_bit) | ch.mod.attention | frames.csm_key[k + 1]) != 0) {
    auto phase = static_cast<uint32_t>(ch.phases);
    StepInRun(chip, ch.mod_slot, phase, ch.mod, ch.mod_connection, frames.At(tables, k + 1));
    ch.phases = (ch.phases & ~uint64_t{0xFFFFFFFF}) | phase;
  }
  if (((frames.due[car_at] & ch.car.rate_bit) | ch.car.attention | frames.csm_key[car_at]) != 0) {
    auto phase = static_cast<uint32_t>(ch.phases >> 32);
    StepInRun(chip, ch.car_slot, phase, ch.car, -1, frames.At(tables, car_at));
    ch.phases = (ch.phases & 0xFFFFFFFF) | (uint64_t{phase} << 32);
    ch.car_wave = CarrierWave(chip, ch.car_slot, ch.car.sum_mask);
  }
}

// The first sample from k on in which an envelope of the channels may move, or n. The
// lagging carrier, if there is one, is the last channel's.
template <size_t kCount>
inline size_t NextEnvelopeSample(const RunFrames& frames, size_t k, size_t n,
                                 const std::array<ChannelRun, kCount>& runs, bool lagging) {
  if (frames.quiet) return n;
  uint64_t attention = frames.csm_key[0] | frames.csm_key[1];
  uint64_t same_rates = 0;
  for (const ChannelRun& ch : runs) {
    attention |= ch.mod.attention | ch.car.attention;
    same_rates |= ch.mod.rate_bit;
  }
  if (attention != 0) return k;
  // The lagging carrier reads the counters a sample behind.
  const uint64_t lagging_rates = lagging ? runs[kCount - 1].car.rate_bit : 0;
  for (size_t i = 0; i < kCount; ++i) {
    if (!lagging || i + 1 < kCount) same_rates |= runs[i].car.rate_bit;
  }
  for (; k < n; ++k) {
    if (((frames.due[k + 1] & same_rates) | (frames.due[k] & lagging_rates)) != 0) {
      break;
    }
  }
  return k;
}

// Whether a slot's output stays at one attenuation through the run: its envelope at
// rest (a held sustain, or no rate at all), no tremolo on it and no CSM key pulse.
bool HoldsItsLevel(const ChipState& chip, int slot, const RunFrames& frames) {
  const SlotLanes& lanes = chip.lanes;
  return (lanes.current_rate[slot] | lanes.attention[slot] | lanes.am_mask[slot] |
          frames.csm_key[0] | frames.csm_key[1]) == 0;
}

// The modulator's output by phase at its present wave and attenuation (see
// ModulatorTable), worked out again only when one of them has changed. Points at phase 0.
const int16_t* ModulatorTableOf(ChipState& chip, int channel) {
  const int m = ModulatorSlot(channel);
  ModulatorTable& cache = chip.modulator_table;
  const uint16_t* wave = chip.slots[m].wave;
  const uint32_t attenuation8 = chip.lanes.attenuation8[m];
  auto& table = cache.output;
  if (cache.wave != wave || cache.attenuation8 != attenuation8) {
    const Tables& tables = *chip.tables;
    for (size_t i = 0; i < table.size(); ++i) {
      const auto phase = static_cast<uint32_t>(i + 1024 - ModulatorTable::kOffset);
      table[i] = static_cast<int16_t>(Output(tables, wave, phase, attenuation8));
    }
    cache.wave = wave;
    cache.attenuation8 = attenuation8;
  }
  return table.data() + ModulatorTable::kOffset;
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
  int32_t* now;    // per sample, what is heard in it
  int32_t* late;   // per sample, what is heard in the next
  int16_t* out;    // for the last set
  int32_t delayed;  // heard in the run's first sample, from the sample before
};

// A quiet run that passes a change of the tremolo value: the operators with tremolo
// take the new value from that sample on (the chip's lanes follow after the run).
[[gnu::noinline]] void TakeTremoloChange(const ChipState& chip, ChannelRun* runs, size_t count,
                                         uint16_t am) {
  const int16_t* output = chip.tables->output.data();
  for (size_t i = 0; i < count; ++i) {
    ChannelRun& ch = runs[i];
    if (chip.lanes.am_mask[ch.mod_slot] != 0) {
      ch.mod.output = output + Attenuation8At(chip, ch.mod_slot, am);
    }
    if (chip.lanes.am_mask[ch.car_slot] != 0) {
      ch.car.output = output + Attenuation8At(chip, ch.car_slot, am);
    }
  }
}

// Up to three melodic channels over the run, side by side, so that their feedback
// chains overlap. Between the samples in which an envelope may move, the samples take
// no look at the envelopes at all.
template <Sink kSink, ModPath kModPath, bool kFeedback, Kind... kKinds>
void RenderChannelSet(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                      RunMix& mix) {
  int32_t* now = mix.now;
  int32_t* late = mix.late;
  int16_t* out = mix.out;
  int32_t delayed = mix.delayed;
  constexpr size_t kCount = sizeof...(kKinds);
  constexpr std::array<Kind, kCount> kKindList = {kKinds...};
  constexpr bool kLagging = kKindList[kCount - 1] == Kind::kLagging;
  std::array<ChannelRun, kCount> runs;
  for (size_t i = 0; i < kCount; ++i) runs[i] = LoadChannel(chip, channels[i], frames);
  if constexpr (kModPath != ModPath::kWave) runs[0].mod_table = ModulatorTableOf(chip, channels[0]);
  auto sample = [&]<bool kEnvelopes>(size_t k) {
    int32_t now_sum = 0;
    int32_t late_sum = 0;
    [&]<size_t... I>(std::index_sequence<I...>) {
      (RenderChannelSample<kKindList[I], kEnvelopes, kModPath, kFeedback>(chip, runs[I], k, frames, now_sum,
                                                                 late_sum),
       ...);
    }(std::make_index_sequence<kCount>{});
    if constexpr (kSink == Sink::kSums) {
      now[k] += now_sum;
      late[k] += late_sum;
    } else if constexpr (kSink == Sink::kOnlyAccumulator || kSink == Sink::kOnlyDac) {
      out[k] = MixOutput<ToDac(kSink), false>(now_sum + delayed);
      delayed = late_sum;
    } else {
      out[k] = MixOutput<ToDac(kSink)>(now[k] + now_sum + delayed);
      delayed = late[k] + late_sum;
    }
  };
  size_t k = 0;
  while (k < n) {
    size_t stop = NextEnvelopeSample(frames, k, n, runs, kLagging);
    if (k < frames.tremolo_change) stop = std::min(stop, frames.tremolo_change);
    for (; k < stop; ++k) sample.template operator()<false>(k);
    if (k == n) break;
    if (k == frames.tremolo_change) {
      TakeTremoloChange(chip, runs.data(), kCount, frames.am_after);
      continue;
    }
    sample.template operator()<true>(k);
    ++k;
  }
  for (const ChannelRun& ch : runs) StoreChannel(chip, ch);
  mix.delayed = delayed;
}

// The sounding melodic channels (rising), rendered three at a time; the last set
// mixes into the output when `kSink` says so.
// Which table path a channel alone can take in this run, or kWave for none.
ModPath TablePath(const ChipState& chip, int channel, const RunFrames& frames) {
  const int m = ModulatorSlot(channel);
  if (!HoldsItsLevel(chip, m, frames)) return ModPath::kWave;
  const int32_t mod_connection = chip.slots[m].connection_mask;
  const int32_t car_connection = chip.slots[CarrierSlot(channel)].connection_mask;
  if ((mod_connection | car_connection) == 0) return ModPath::kTableFm;
  if ((mod_connection & car_connection & chip.lanes.audible[m]) != 0) return ModPath::kTableAdditive;
  return ModPath::kWave;
}

template <Sink kSink, ModPath kModPath, bool kFeedback>
void RenderAlone(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                 RunMix& mix) {
  using enum Kind;
  switch (KindOf(channels[0])) {
    case kNow:
      RenderChannelSet<kSink, kModPath, kFeedback, kNow>(chip, n, frames, channels, mix);
      break;
    case kLate:
      RenderChannelSet<kSink, kModPath, kFeedback, kLate>(chip, n, frames, channels, mix);
      break;
    case kLagging:
      RenderChannelSet<kSink, kModPath, kFeedback, kLagging>(chip, n, frames, channels, mix);
      break;
  }
}

template <Sink kSink, ModPath kModPath>
void RenderAlone(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                 RunMix& mix) {
  if (chip.slots[ModulatorSlot(channels[0])].feedback_multiplier != 0) {
    RenderAlone<kSink, kModPath, true>(chip, n, frames, channels, mix);
  } else {
    RenderAlone<kSink, kModPath, false>(chip, n, frames, channels, mix);
  }
}

// One set of one to three channels, by the kinds of its channels.
template <Sink kSink>
void RenderChannelSetOf(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                        size_t count, RunMix& mix) {
  using enum Kind;
  const int a = static_cast<int>(KindOf(channels[0]));
  if (count == 1) {
    // A channel alone is bound by the time round its feedback loop, which a modulator
    // that holds its level shortens.
    const ModPath path = TablePath(chip, channels[0], frames);
    if (path == ModPath::kTableFm) {
      RenderAlone<kSink, ModPath::kTableFm>(chip, n, frames, channels, mix);
      return;
    }
    if (path == ModPath::kTableAdditive) {
      RenderAlone<kSink, ModPath::kTableAdditive>(chip, n, frames, channels, mix);
      return;
    }
    switch (KindOf(channels[0])) {
      case kNow: RenderChannelSet<kSink, ModPath::kWave, true, kNow>(chip, n, frames, channels, mix); break;
      case kLate: RenderChannelSet<kSink, ModPath::kWave, true, kLate>(chip, n, frames, channels, mix); break;
      case kLagging: RenderChannelSet<kSink, ModPath::kWave, true, kLagging>(chip, n, frames, channels, mix); break;
    }
    return;
  }
  const int b = static_cast<int>(KindOf(channels[1]));
  if (count == 2) {
    switch (a * 3 + b) {
      case 0: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow>(chip, n, frames, channels, mix); break;
      case 1: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate>(chip, n, frames, channels, mix); break;
      case 2: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLagging>(chip, n, frames, channels, mix); break;
      case 4: RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLate>(chip, n, frames, channels, mix); break;
      default: RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLagging>(chip, n, frames, channels, mix); break;
    }
    return;
  }
  const int c = static_cast<int>(KindOf(channels[2]));
  switch (a * 9 + b * 3 + c) {
    case 0: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kNow>(chip, n, frames, channels, mix); break;
    case 1: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kLate>(chip, n, frames, channels, mix); break;
    case 2: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kLagging>(chip, n, frames, channels, mix); break;
    case 4: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate, kLate>(chip, n, frames, channels, mix); break;
    case 5: RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate, kLagging>(chip, n, frames, channels, mix); break;
    default: RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLate, kLagging>(chip, n, frames, channels, mix); break;
  }
}

template <Sink kLastSink>
void RenderMelodicChannels(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                           size_t count, RunMix& mix) {
  if (count <= 3) {
    if (count > 0) RenderChannelSetOf<OnlySet(kLastSink)>(chip, n, frames, channels, count, mix);
    return;
  }
  for (; count > 0; channels += 3, count -= std::min<size_t>(count, 3)) {
    if (count > 3) {
      RenderChannelSetOf<Sink::kSums>(chip, n, frames, channels, 3, mix);
    } else {
      RenderChannelSetOf<kLastSink>(chip, n, frames, channels, count, mix);
    }
  }
}

// The modulator of the bass drum, with its own feedback.
int32_t ModulatorOutput(const Tables& tables, Slot& mod, uint32_t phase10, uint32_t attenuation8) {
  const int32_t feedback = Feedback(mod, mod.out_prev1, mod.out_prev2);
  const int32_t out =
      Output(tables, mod.wave, phase10 + static_cast<uint32_t>(feedback), attenuation8);
  mod.out_prev2 = mod.out_prev1;
  mod.out_prev1 = out;
  return out;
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
void RenderRhythmGroup(ChipState& chip, size_t n, const RunFrames& frames, int32_t* now,
                       int32_t* late) {
  const Tables& tables = *chip.tables;
  auto& s = chip.slots;
  SlotLanes& lanes = chip.lanes;
  constexpr int kFirst = ModulatorSlot(6);
  std::array<int32_t, kSlotCount> audible{};
  for (int i = kFirst; i < kSlotCount; ++i) audible[i] = AudibleAtStart(chip, i, frames);
  // The rate indices in use and whether any envelope needs a look regardless, so that
  // the samples in which none can move skip the envelopes.
  uint64_t rates = 0;
  uint64_t lagging_rate = 0;
  uint64_t attention = 0;
  auto gather_envelopes = [&] {
    rates = 0;
    attention = 0;
    for (int i = kFirst; i < kSlotCount; ++i) {
      const uint64_t bit = uint64_t{1} << lanes.current_rate[i];
      if (i == kLaggingSlot) {
        lagging_rate = bit;
      } else {
        rates |= bit;
      }
      attention |= lanes.attention[i];
    }
  };
  gather_envelopes();
  for (size_t k = 0; k < n; ++k) {
    std::array<uint32_t, kSlotCount> phase10{};
    for (int i = kFirst; i < kSlotCount; ++i) {
      phase10[i] = lanes.phase[i] >> 9;
      lanes.phase[i] = (lanes.phase[i] + lanes.increment[i]) & kPhaseMask;
    }
    auto attenuation8 = [&](int i) { return lanes.attenuation8[i]; };

    // Bass drum: ordinary two-operator FM, only the carrier is heard (CON only removes
    // the modulation).
    const int32_t bd_mod =
        ModulatorOutput(tables, s[kBassDrumModulator], phase10[kBassDrumModulator],
                        attenuation8(kBassDrumModulator));
    const uint32_t bd_modulation =
        static_cast<uint32_t>(bd_mod & ~s[kBassDrumCarrier].connection_mask);
    const int32_t bd_out =
        Output(tables, s[kBassDrumCarrier].wave, phase10[kBassDrumCarrier] + bd_modulation,
               attenuation8(kBassDrumCarrier));

    const uint32_t hh_own = phase10[kHiHatSlot];
    const uint32_t tc_own = phase10[kCymbalSlot];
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
    const int32_t hh_out = Output(tables, hh.wave, hh_phase, attenuation8(kHiHatSlot));
    const int32_t tom_out = Output(tables, tom.wave, phase10[kTomSlot], attenuation8(kTomSlot));
    const int32_t sd_out = Output(tables, s[kSnareSlot].wave, sd_phase, attenuation8(kSnareSlot));
    const int32_t tc_out = Output(tables, s[kCymbalSlot].wave, tc_phase, attenuation8(kCymbalSlot));
    hh.out_prev2 = hh.out_prev1;
    hh.out_prev1 = hh_out;
    tom.out_prev2 = tom.out_prev1;
    tom.out_prev1 = tom_out;
    now[k] += 2 * ((hh_out & audible[kHiHatSlot]) + (tom_out & audible[kTomSlot]) +
                   (tc_out & audible[kCymbalSlot]));
    late[k] += 2 * ((sd_out & audible[kSnareSlot]) + (bd_out & audible[kBassDrumCarrier]));
    chip.hh_previous_phase10 = hh_own;
    // The noise register steps once per slot; never all zero once running.
    chip.noise = StepNoise(chip.noise);

    if (!frames.quiet && ((frames.due[k + 1] & rates) | (frames.due[k] & lagging_rate) | attention |
                          frames.csm_key[k + 1] | frames.csm_key[k]) != 0) {
      const Frame frame = frames.At(tables, k + 1);
      const Frame lagging_frame = frames.At(tables, k);
      for (int i = kFirst; i < kSlotCount; ++i) {
        const Frame& slot_frame = i == kLaggingSlot ? lagging_frame : frame;
        if (EnvelopeMayMove(chip, i, slot_frame)) StepEnvelope(chip, i, slot_frame);
        audible[i] = lanes.audible[i];
      }
      gather_envelopes();
    }
  }
}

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
        (chip.tremolo_position + (chip.tremolo_sub + static_cast<uint32_t>(frames.tremolo_change)) /
                                     kTremoloStepSamples) %
        210;
    frames.am_after = TremoloValue(chip.am_deep, position);
  }
  RunMix mix{now.data(), late.data(), out, chip.delayed_sum};
  if (chip.rhythm || sounding_count == 0 || sounding_count > 3) {
    std::fill_n(now.begin(), n, 0);
    std::fill_n(late.begin(), n, 0);
  }
  if (chip.rhythm || sounding_count == 0) {
    RenderMelodicChannels<Sink::kSums>(chip, n, frames, sounding.data(), sounding_count, mix);
    if (chip.rhythm) RenderRhythmGroup(chip, n, frames, now.data(), late.data());
    int32_t delayed = chip.delayed_sum;
    for (size_t k = 0; k < n; ++k) {
      out[k] = MixOutput<kDac>(now[k] + delayed);
      delayed = late[k];
    }
    chip.delayed_sum = delayed;
  } else {
    // The last set of channels writes the output as it goes.
    RenderMelodicChannels<kDac ? Sink::kLastDac : Sink::kLastAccumulator>(
        chip, n, frames, sounding.data(), sounding_count, mix);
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
