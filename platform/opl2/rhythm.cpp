// Rhythm mode: the bass drum on channel 6, and the hi-hat, snare drum, tom-tom and top
// cymbal on the four operators of channels 7 and 8, sample by sample from the chip's
// state.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/opl2/run.h"

namespace wavelorn::opl2::detail {
namespace {

// The modulator of the bass drum, with its own feedback.
int32_t ModulatorOutput(const Tables& tables, Slot& mod, uint32_t phase10, uint32_t attenuation8) {
  const int32_t feedback = Feedback(mod, mod.out_prev1, mod.out_prev2);
  const int32_t out =
      Output(tables, mod.wave, phase10 + static_cast<uint32_t>(feedback), attenuation8);
  mod.out_prev2 = mod.out_prev1;
  mod.out_prev1 = out;
  return out;
}

}  // namespace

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

}  // namespace wavelorn::opl2::detail
