#pragma once
// The chip's internal state, shared by the register decoder and the sample loop.
//
// Slots are numbered in the order the chip evaluates them in one sample (18 slots):
//   0-2 modulators of channels 0-2, 3-5 their carriers,
//   6-8 modulators of channels 3-5, 9-11 their carriers,
//   12-14 modulators of channels 6-8, 15-17 their carriers.
// The register offset of a slot is 8 * (s / 6) + s % 6.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/opl2/bus_queue.h"
#include "platform/opl2/tables.h"
#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2::detail {

inline constexpr int kSlotCount = 18;
inline constexpr int kChannelCount = 9;

// By table, as channels are often numbers known only at run time.
inline constexpr std::array<int8_t, 9> kModulatorSlots = {0, 1, 2, 6, 7, 8, 12, 13, 14};
constexpr int ModulatorSlot(int channel) { return kModulatorSlots[static_cast<size_t>(channel)]; }
constexpr int CarrierSlot(int channel) { return ModulatorSlot(channel) + 3; }

// The last slot of the pass: channel 8's carrier, the top cymbal in rhythm mode. The die
// makes its output heard a sample after the slot's pass, like the other carriers of
// channels 6-8, but a 0xBD write reaches that slot while the pass before is still on it,
// so the cymbal's key bit acts a pass early. We run this slot one sample behind the
// others: in sample n it computes its pass n-1 (with that pass's counters, registers and
// modulator output), which the key written before n can still reach, and its output goes
// straight into sample n. Everything else it receives one sample later than the other
// slots do.
inline constexpr int kLaggingSlot = CarrierSlot(8);

enum EnvelopeState : uint8_t { kAttack = 0, kDecay = 1, kSustain = 2, kRelease = 3 };

inline constexpr uint32_t kPhaseMask = (1u << 19) - 1;
inline constexpr uint32_t kMaxLevel = 511;
// Levels from here down are "silent": forced to 511 outside attack, left out of the sum.
inline constexpr uint32_t kSilentLevel = 504;
// Rate indices from here up have the high part 15 (instant attack, no attack steps).
inline constexpr uint8_t kInstantRateIndex = 60;

// The per-sample state of all slots, one array per field, padded so that the silent
// shortcut's passes over every slot run as whole vectors. Lanes 18-23 are never heard.
inline constexpr int kLanes = 24;

struct SlotLanes {
  alignas(16) std::array<uint32_t, kLanes> phase{};      // 19-bit phase accumulator
  alignas(16) std::array<uint32_t, kLanes> increment{};  // per sample, vibrato included
  // All ones when the output enters the sum: unless the envelope is silent, and also from
  // silence in the sample of a restart (a key on in release).
  alignas(16) std::array<int32_t, kLanes> audible{};
  alignas(16) std::array<uint16_t, kLanes> level{};             // envelope level, 0..511
  alignas(16) std::array<uint16_t, kLanes> attenuation_base{};  // 4 * TL + key-scale attenuation
  alignas(16) std::array<uint16_t, kLanes> am_mask{};           // 0xFFFF when tremolo applies
  // 8 x the total attenuation (level, base and tremolo, clamped at 511): what an output
  // adds to its log value. Kept by UpdateAttenuation8 whenever one of its parts changes.
  alignas(16) std::array<uint16_t, kLanes> attenuation8{};
  alignas(16) std::array<uint8_t, kLanes> current_rate{};  // rate index of the present state
  // Nonzero when the envelope may change this sample even without a rate step: attack,
  // a key that disagrees with the state, decay at the sustain level, a silent level not
  // yet forced to 511. Kept by RefreshEnvelopeFlags.
  alignas(16) std::array<uint8_t, kLanes> attention{};

  bool operator==(const SlotLanes&) const = default;
};

struct Slot {
  uint8_t state = kRelease;
  uint8_t key = 0;                 // the key input the envelope samples
  std::array<uint8_t, 4> rate{};   // effective rate index by envelope state
  uint8_t sustain_level = 0;       // compared with level >> 4
  const uint16_t* wave = nullptr;  // Tables::wave row of the stored waveform
  // 2^(FB + 7), or 0 for FB 0: the feedback (sum of the last two outputs) >> (9 - FB)
  // is that sum times this >> 16.
  int32_t feedback_multiplier = 0;
  int32_t out_prev1 = 0;  // own output one and two samples ago (feedback)
  int32_t out_prev2 = 0;
  int32_t connection_mask = 0;  // all ones when CON (as this slot sees it) is 1
  bool vibrato = false;

  // Registers as this slot has received them.
  uint8_t reg20 = 0;
  uint8_t reg40 = 0;
  uint8_t reg60 = 0;
  uint8_t reg80 = 0;
  uint8_t waveform = 0;
  uint16_t fnumber = 0;
  uint8_t block = 0;
  bool key_on = false;      // B0 bit 5
  bool rhythm_key = false;  // the 0xBD key bit that drives this slot

  bool operator==(const Slot&) const = default;
};

// The part of a register write that acts `stage` samples after the bus delivered it.
struct LatePart {
  uint64_t sample = 0;  // the sample before which it acts
  uint8_t reg = 0;
  uint8_t value = 0;
  uint8_t stage = 0;

  bool operator==(const LatePart&) const = default;
};

// The envelope counter: parity, the 18-bit counter, and Z and Q latched from it (what
// the step of each rate depends on; see EnvelopeStep in tables.cpp).
struct EnvelopeCounter {
  static constexpr uint32_t kMask = (1u << 18) - 1;

  uint32_t parity = 0;
  uint32_t counter = 0;
  // When the counter wraps, the die keeps the overflow and adds it in the following step,
  // so the value after 0 is 2: this is that overflow, waiting.
  uint32_t carry = 0;
  uint32_t z = 0;
  uint32_t q = 0;

  // As an index into Tables::envelope_step.
  int State() const {
    return EnvelopeCounterIndex(static_cast<int>(parity), static_cast<int>(z), static_cast<int>(q));
  }

  // Latches Z and Q from the counter, as the samples with parity 1 read it.
  void Latch() {
    z = (counter & 0x1FFF) ? 1 + static_cast<uint32_t>(std::countr_zero(counter)) : 0;
    q = counter & 3;
  }

  // Moves the counter on by `moves` steps (fewer than 2^18), each step as the die makes
  // it: one up, and one more in the step after a wrap to 0.
  void Step(uint32_t moves) {
    if (moves == 0) return;
    // A carry waiting is only ever on a counter of 0, so this cannot wrap twice.
    uint32_t next = counter + carry + moves;
    carry = 0;
    if (next > kMask) {
      next &= kMask;
      if (next == 0) {
        carry = 1;  // the wrap was the last step: its carry goes into the next one
      } else {
        ++next;
      }
    }
    counter = next;
  }

  // One sample: the samples with parity 1 read the counter and move it on.
  void Advance() {
    if (parity) {
      Latch();
      Step(1);
    }
    parity ^= 1;
  }

  // `count` samples at once (fewer than 2^19): the counter moves on the samples that
  // start at parity 1, every other one, and the last of those latches.
  void Advance(size_t count) {
    const uint32_t moves = static_cast<uint32_t>(parity ? (count + 1) / 2 : count / 2);
    if (moves > 0) {
      Step(moves - 1);
      Latch();
      Step(1);
    }
    parity ^= static_cast<uint32_t>(count & 1);
  }

  bool operator==(const EnvelopeCounter&) const = default;
};

struct Timer {
  uint8_t preset = 0;
  uint8_t count = 0;
  bool running = false;
  // The first sample that may count: a start loads the preset in its own sample and
  // counts from the next one on.
  uint64_t counts_from = 0;
  bool masked = false;
  bool flag = false;

  bool operator==(const Timer&) const = default;
};

// A modulator's output by phase at one wave and attenuation, for a channel rendered
// alone whose modulator holds its level through a run: one lookup instead of two on the
// way round the feedback loop, and none of the phase's masking. Entry kOffset + i is
// phase i & 1023, for i from -kOffset (the most negative feedback) on. Worked out from
// the state and kept while its wave and attenuation stay; not part of the state itself,
// so it never makes two chips differ.
struct ModulatorTable {
  static constexpr int kOffset = 2048;  // feedback is at least -8192 >> 2
  static constexpr uint32_t kNone = ~0u;
  std::array<int16_t, kOffset + 1024 + 2048> output{};
  const uint16_t* wave = nullptr;
  uint32_t attenuation8 = kNone;

  bool operator==(const ModulatorTable&) const { return true; }
};

struct ChipState {
  ChipOptions options;
  const Tables* tables = nullptr;
  std::array<Slot, kSlotCount> slots{};
  SlotLanes lanes;

  // Global registers.
  bool waveform_select = false;  // 0x01 bit 5
  bool csm = false;              // 0x08 bit 7
  bool note_select = false;      // 0x08 bit 6
  bool am_deep = false;          // 0xBD bit 7
  bool vibrato_deep = false;     // 0xBD bit 6
  bool rhythm = false;           // 0xBD bit 5
  Timer timer1;
  Timer timer2;
  // The one-sample key pulse of CSM mode, in the sample about to be rendered: from a
  // timer 1 start made with CSM on, or from timer 1 passing 255 in this sample.
  uint8_t csm_key = 0;

  EnvelopeCounter eg;

  // LFOs: tremolo position steps every 64 samples through 210 positions; vibrato has
  // eight positions of 1024 samples.
  uint32_t tremolo_sub = 0;
  uint32_t tremolo_position = 0;
  uint16_t am_value = 0;
  uint32_t vibrato_counter = 0;
  uint32_t vibrato_position = 0;  // as every slot but the lagging one sees it

  uint32_t noise = 0;  // 23-bit LFSR as the hi-hat's slot of this sample reads it

  // What the lagging slot sees of the previous sample: the hi-hat's phase and the shared
  // counters.
  uint32_t hh_previous_phase10 = 0;
  int previous_counter_state = 0;  // index into Tables::envelope_step
  uint16_t previous_am_value = 0;
  uint8_t previous_csm_key = 0;

  int32_t delayed_sum = 0;  // carriers of channels 6-8 from the previous sample
  uint64_t sample_count = 0;
  uint64_t skipped_sample_count = 0;  // of those, samples in skipped silent stretches
  // Samples that settled channels were skipped for within sounding runs, channel by channel.
  uint64_t skipped_channel_samples = 0;

  ModulatorTable modulator_table;

  BusQueue bus;
  // A write reaches some parts of the chip one or two samples after the others: these are
  // its parts still to come, oldest write first (a write is followed by at most two, and
  // writes are more than a sample apart).
  std::array<LatePart, 4> late_parts{};
  size_t late_part_count = 0;

  // Field by field: what the chip's tests compare two chips by.
  bool operator==(const ChipState&) const = default;
};

// The attenuation lane of slot i at tremolo value `am`.
inline uint16_t Attenuation8At(const ChipState& chip, int i, uint32_t am) {
  const SlotLanes& lanes = chip.lanes;
  const uint32_t sum = lanes.level[i] + lanes.attenuation_base[i] + (am & lanes.am_mask[i]);
  return static_cast<uint16_t>(std::min<uint32_t>(sum, kMaxLevel) << 3);
}

// The attenuation lane of a slot after its level, base, AM bit or the tremolo changed.
// The lagging slot sees the tremolo of the previous sample.
inline void UpdateAttenuation8(ChipState& chip, int i) {
  const uint32_t am = i == kLaggingSlot ? chip.previous_am_value : chip.am_value;
  chip.lanes.attenuation8[i] = Attenuation8At(chip, i, am);
}

// The tremolo attenuation at a position (0..209): a triangle 0, 1, ... 105 ... 1, deep
// 0..26, shallow 0..6.
inline uint16_t TremoloValue(bool deep, uint32_t position) {
  const uint32_t triangle = position < 105 ? position : 210 - position;
  return static_cast<uint16_t>(deep ? triangle >> 2 : triangle >> 4);
}

// The phase offset a modulator's feedback gives, from its last two outputs.
inline int32_t Feedback(const Slot& slot, int32_t prev1, int32_t prev2) {
  return ((prev1 + prev2) * slot.feedback_multiplier) >> 16;
}

// The vibrato position a slot sees: the lagging slot sees the previous sample's.
inline uint32_t VibratoPosition(const ChipState& chip, int slot) {
  return slot == kLaggingSlot ? ((chip.vibrato_counter - 1) & 8191) >> 10 : chip.vibrato_position;
}

inline int32_t Bit(uint32_t value, int bit) { return static_cast<int32_t>((value >> bit) & 1); }

// The phase bit 9 that the hi-hat and the top cymbal of rhythm mode derive from the two
// voices' 10-bit phases: the hi-hat's `hh` and the cymbal's `tc`.
inline int32_t RhythmRing(uint32_t hh, uint32_t tc) {
  return (Bit(hh, 2) ^ Bit(hh, 7)) | (Bit(hh, 3) ^ Bit(tc, 5)) | (Bit(tc, 3) ^ Bit(tc, 5));
}

// Register decoding (registers.cpp).
void ResetState(ChipState& chip);
// Applies the part of a write that acts `stage` (0, 1 or 2) samples after the bus
// delivered it. For stage 0, returns the later stages that have a part: bit k for stage k.
uint8_t ApplyWrite(ChipState& chip, uint8_t reg, uint8_t value, int stage);
void UpdateIncrement(ChipState& chip, int slot);
// The tremolo attenuation after its position or depth changed.
void UpdateTremolo(ChipState& chip);

// The envelope flags of a slot after its key, level, state, rates or sustain level
// changed.
void RefreshEnvelopeFlags(ChipState& chip, int slot);

// The sample loop (render.cpp): `count` samples of the accumulator saturated to 16
// bits, or of the DAC's output when `dac`. No register write lands within them.
void RenderSamples(ChipState& chip, int16_t* out, size_t count, bool dac);

// The free-running counters (counters.cpp). AdvanceCounters moves the envelope counter,
// the LFOs and the timers on by `count` samples (not the noise). A CSM key pulse falls
// in the sample of a timer 1 overflow, so runs in CSM mode end before one, and the
// pulse is taken up by StartCsmPulse when that sample comes.
void AdvanceCounters(ChipState& chip, size_t count);
// Samples until timer 1 next overflows, that sample included.
uint64_t SamplesToTimer1Overflow(const ChipState& chip);
// Sets the CSM key pulse when timer 1 overflows in the sample about to be rendered, with
// the CSM bit as the writes before that sample left it.
void StartCsmPulse(ChipState& chip);
// Whether the CSM key pulses of timer 1 have to be looked out for.
inline bool CsmPulsesDue(const ChipState& chip) { return chip.csm && chip.timer1.running; }

// Silent channels (silence.cpp). Settled: both operators of a melodic channel out of the
// sum, and neither can change before a register write or a CSM key pulse.
inline bool IsChannelSettled(const ChipState& chip, int channel) {
  const int m = ModulatorSlot(channel);
  const int c = CarrierSlot(channel);
  const SlotLanes& lanes = chip.lanes;
  return (lanes.audible[m] | lanes.audible[c] | lanes.attention[m] | lanes.attention[c]) == 0;
}
// Advances a settled melodic channel by `count` samples exactly as the sample loop
// would, at these increments of its modulator and carrier throughout: its phases, its
// modulator's output history, and for channel 7 the hi-hat's phase that the top
// cymbal reads.
void SkipSettledChannel(ChipState& chip, int channel, size_t count, uint32_t mod_increment,
                        uint32_t car_increment);

// Silent stretches (silence.cpp). Settled silent: no operator is in the sum or can
// change before a register write, and nothing of the previous sample still sounds, so
// every sample is 0 until the next write.
bool IsSettledSilent(const ChipState& chip);
// Advances a settled silent chip by up to `count` samples (at least one) exactly as
// the sample loop would; returns how many. It stops early where a CSM key pulse
// follows.
size_t SkipSilence(ChipState& chip, size_t count);

}  // namespace wavelorn::opl2::detail
