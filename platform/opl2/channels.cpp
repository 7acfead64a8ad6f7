// The melodic channels of a run: each channel's state in locals, up to three channels
// side by side so that their feedback chains overlap, the envelopes looked at only in
// the samples where one may move, and the last set of a run writing the output as it
// goes. A channel alone whose modulator holds its level takes its modulator from one
// table by phase (ModulatorTable in chip_state.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/opl2/run.h"

namespace wavelorn::opl2::detail {
namespace {

// What an envelope gives an operator within a run, changed only by an envelope step.
struct OperatorLevel {
  const int16_t* output;  // Tables::output from the attenuation on: indexed by wave entry
  int32_t sum_mask;       // all ones when the output enters the sum
  uint64_t rate_bit;      // the present rate index, as a bit against Frame::due
  uint64_t attention;     // nonzero when the envelope may move without a rate step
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
  return channel < 6                            ? Kind::kNow
         : CarrierSlot(channel) == kLaggingSlot ? Kind::kLagging
                                                : Kind::kLate;
}

// One melodic channel's state in locals for a run.
struct ChannelRun {
  int mod_slot;
  int car_slot;
  // The modulator's phase in the low half, the carrier's in the high half, moved on by
  // one addition of both increments. Within a run neither half carries into the other:
  // a phase starts below 2^19 and an increment is below 2^20, so a run of up to
  // kMaxRunSamples (1024) stays below 2^30.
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
  const int16_t* mod_table;  // when the modulator holds its level: ModulatorTable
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
  ch.feedback_shift =
      multiplier == 0 ? 0 : 16 - static_cast<uint32_t>(std::countr_zero(multiplier));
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
// when it holds its level, from its ModulatorTable entry, with the connection known:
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
      (RenderChannelSample<kKindList[I], kEnvelopes, kModPath, kFeedback>(chip, runs[I], k, frames,
                                                                          now_sum, late_sum),
       ...);
    }
    (std::make_index_sequence<kCount>{});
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

// Which table path a channel alone can take in this run, or kWave for none.
ModPath TablePath(const ChipState& chip, int channel, const RunFrames& frames) {
  const int m = ModulatorSlot(channel);
  if (!HoldsItsLevel(chip, m, frames)) return ModPath::kWave;
  const int32_t mod_connection = chip.slots[m].connection_mask;
  const int32_t car_connection = chip.slots[CarrierSlot(channel)].connection_mask;
  if ((mod_connection | car_connection) == 0) return ModPath::kTableFm;
  if ((mod_connection & car_connection & chip.lanes.audible[m]) != 0)
    return ModPath::kTableAdditive;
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
    RenderAlone<kSink, ModPath::kWave, true>(chip, n, frames, channels, mix);
    return;
  }
  const int b = static_cast<int>(KindOf(channels[1]));
  if (count == 2) {
    switch (a * 3 + b) {
      case 0:
        RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow>(chip, n, frames, channels, mix);
        break;
      case 1:
        RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate>(chip, n, frames, channels, mix);
        break;
      case 2:
        RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLagging>(chip, n, frames, channels,
                                                                      mix);
        break;
      case 4:
        RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLate>(chip, n, frames, channels, mix);
        break;
      default:
        RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLagging>(chip, n, frames, channels,
                                                                       mix);
        break;
    }
    return;
  }
  const int c = static_cast<int>(KindOf(channels[2]));
  switch (a * 9 + b * 3 + c) {
    case 0:
      RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kNow>(chip, n, frames, channels,
                                                                      mix);
      break;
    case 1:
      RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kLate>(chip, n, frames, channels,
                                                                       mix);
      break;
    case 2:
      RenderChannelSet<kSink, ModPath::kWave, true, kNow, kNow, kLagging>(chip, n, frames, channels,
                                                                          mix);
      break;
    case 4:
      RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate, kLate>(chip, n, frames, channels,
                                                                        mix);
      break;
    case 5:
      RenderChannelSet<kSink, ModPath::kWave, true, kNow, kLate, kLagging>(chip, n, frames,
                                                                           channels, mix);
      break;
    default:
      RenderChannelSet<kSink, ModPath::kWave, true, kLate, kLate, kLagging>(chip, n, frames,
                                                                            channels, mix);
      break;
  }
}

// The sounding melodic channels (rising), rendered three at a time; the last set
// mixes into the output when `kSink` says so.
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

}  // namespace

void RenderMelodicChannels(ChipState& chip, size_t n, const RunFrames& frames, const int* channels,
                           size_t count, RunMix& mix, Sink last) {
  switch (last) {
    case Sink::kLastAccumulator:
      RenderMelodicChannels<Sink::kLastAccumulator>(chip, n, frames, channels, count, mix);
      break;
    case Sink::kLastDac:
      RenderMelodicChannels<Sink::kLastDac>(chip, n, frames, channels, count, mix);
      break;
    default:
      RenderMelodicChannels<Sink::kSums>(chip, n, frames, channels, count, mix);
      break;
  }
}

}  // namespace wavelorn::opl2::detail
