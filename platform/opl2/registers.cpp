// Register writes: the address decoder and what each register sets (the register map
// is in ym3812.h).
//
// When a write made at the start of a sample takes effect (the bus phase the queue
// models): channel registers, CON, 0xBD and the global registers act on that sample;
// operator registers act one sample later, and so does FB on channels 0-5. The
// modulators of channels 0-2 take the channel registers (key, F-number, block, CON)
// one sample later than every other operator: the chip's skew of those three channels.
// The lagging slot (channel 8's carrier, see chip_state.h) runs a sample behind, so it
// takes all of these one sample later again, except the top cymbal's key bit of 0xBD.

#include <algorithm>

#include "platform/opl2/chip_state.h"

namespace wavelorn::opl2::detail {
namespace {

constexpr std::array<uint8_t, 16> kMultiplierTimesTwo = {1,  2,  4,  6,  8,  10, 12, 14,
                                                         16, 18, 20, 20, 24, 24, 30, 30};
constexpr std::array<uint8_t, 16> kKeyScaleTable = {0,  32, 40, 45, 48, 51, 53, 55,
                                                    56, 58, 59, 60, 61, 62, 63, 64};
// KSL register bits (7,6) -> right shift of the 6 dB/octave attenuation; 8 = none.
constexpr std::array<uint8_t, 4> kKeyScaleShift = {8, 1, 2, 0};
// The noise register as the hi-hat's slot of sample 0 reads it: clocked once per slot
// from all zeros since power-on, 123 times by then (it runs during reset).
constexpr uint32_t kNoiseAtSampleZero = 0x2252B8;

constexpr int kNoSlot = -1;

// Operator register offset (low five bits) to slot; offsets 6, 7, 14, 15, 22-31 select
// nothing.
int SlotForOffset(int offset) {
  const int row = offset >> 3;
  const int column = offset & 7;
  if (row > 2 || column > 5) return kNoSlot;
  return row * 6 + column;
}

// Channel register low nibble to channel. The die's decoder also answers at 9-F:
// 9 and E reach channel 0, A and F channel 1, B channel 2; C and D nothing. Nibbles
// 9-B match in the slot times after channel 8's, so they land one sample later on both
// operators (the modulator skew vanishes there); E and F act like 0 and 1.
constexpr std::array<int8_t, 16> kChannelForNibble = {0, 1, 2, 3, 4,  5,  6, 7,
                                                      8, 0, 1, 2, -1, -1, 0, 1};
constexpr int kFirstLateAlias = 9;
constexpr int kLastLateAlias = 11;

void UpdateRates(ChipState& chip, int s) {
  Slot& slot = chip.slots[s];
  const int note_bit = chip.note_select ? (slot.fnumber >> 8) & 1 : (slot.fnumber >> 9) & 1;
  const int key_scale = 2 * slot.block + note_bit;
  const bool ksr = (slot.reg20 & 0x10) != 0;
  const int offset = ksr ? key_scale : key_scale >> 2;
  auto effective = [offset](int rate) -> uint8_t {
    if (rate == 0) return 0;
    const int combined = 4 * rate + offset;
    const int high = std::min(15, combined >> 2);
    return static_cast<uint8_t>(4 * high + (combined & 3));
  };
  const bool held = (slot.reg20 & 0x20) != 0;
  const uint8_t release = effective(slot.reg80 & 0x0F);
  slot.rate[kAttack] = effective(slot.reg60 >> 4);
  slot.rate[kDecay] = effective(slot.reg60 & 0x0F);
  slot.rate[kSustain] = held ? 0 : release;
  slot.rate[kRelease] = release;
  const int sustain = slot.reg80 >> 4;
  slot.sustain_level = static_cast<uint8_t>(sustain == 15 ? 31 : sustain);
  RefreshEnvelopeFlags(chip, s);
}

void UpdateAttenuation(ChipState& chip, int s) {
  const Slot& slot = chip.slots[s];
  const int base =
      std::max(0, kKeyScaleTable[slot.fnumber >> 6] - 8 * (8 - static_cast<int>(slot.block)));
  const int shift = kKeyScaleShift[slot.reg40 >> 6];
  const int key_scale = shift == 8 ? 0 : (4 * base) >> shift;
  chip.lanes.attenuation_base[s] = static_cast<uint16_t>(4 * (slot.reg40 & 0x3F) + key_scale);
  UpdateAttenuation8(chip, s);
}

void UpdateKey(ChipState& chip, int s) {
  Slot& slot = chip.slots[s];
  slot.key = (slot.key_on || (chip.rhythm && slot.rhythm_key)) ? 1 : 0;
  RefreshEnvelopeFlags(chip, s);
}

void WriteConnection(Slot& slot, uint8_t value) { slot.connection_mask = (value & 1) ? -1 : 0; }

// Everything derived from the channel registers as this slot sees them.
void UpdateFromFrequency(ChipState& chip, int s) {
  UpdateIncrement(chip, s);
  UpdateRates(chip, s);
  UpdateAttenuation(chip, s);
}

void WriteFrequencyLow(ChipState& chip, int s, uint8_t value) {
  Slot& slot = chip.slots[s];
  slot.fnumber = static_cast<uint16_t>((slot.fnumber & 0x300) | value);
  UpdateFromFrequency(chip, s);
}

void WriteFrequencyHigh(ChipState& chip, int s, uint8_t value) {
  Slot& slot = chip.slots[s];
  slot.fnumber = static_cast<uint16_t>(((value & 3) << 8) | (slot.fnumber & 0xFF));
  slot.block = static_cast<uint8_t>((value >> 2) & 7);
  slot.key_on = (value & 0x20) != 0;
  UpdateKey(chip, s);
  UpdateFromFrequency(chip, s);
}

void WriteFeedback(Slot& slot, uint8_t value) {
  const int feedback = (value >> 1) & 7;
  slot.feedback_multiplier = feedback == 0 ? 0 : 1 << (feedback + 7);
}

void WriteOperator(ChipState& chip, int s, int base, uint8_t value) {
  Slot& slot = chip.slots[s];
  switch (base) {
    case 0x20:
      slot.reg20 = value;
      chip.lanes.am_mask[s] = (value & 0x80) ? 0xFFFF : 0;
      UpdateAttenuation8(chip, s);
      slot.vibrato = (value & 0x40) != 0;
      UpdateIncrement(chip, s);
      UpdateRates(chip, s);
      break;
    case 0x40:
      slot.reg40 = value;
      UpdateAttenuation(chip, s);
      break;
    case 0x60:
      slot.reg60 = value;
      UpdateRates(chip, s);
      break;
    case 0x80:
      slot.reg80 = value;
      UpdateRates(chip, s);
      break;
    case 0xE0:
      slot.waveform = value & 3;
      slot.wave = chip.tables->wave[slot.waveform].data();
      break;
    default:
      break;
  }
}

constexpr uint8_t StageBit(int stage) { return static_cast<uint8_t>(1u << stage); }

// The channel registers A0-A8, B0-B8, C0-C8 (and their aliases): the part of the write
// for `stage`. At stage 0, returns the later stages that have a part.
uint8_t WriteChannel(ChipState& chip, int group, int channel, uint8_t value, int stage,
                     bool late_alias) {
  const int modulator = ModulatorSlot(channel);
  const int carrier = CarrierSlot(channel);
  int modulator_stage = channel < 3 ? 1 : 0;  // the skew
  int carrier_stage = carrier == kLaggingSlot ? 1 : 0;
  int feedback_stage = channel < 6 ? 1 : 0;
  // CON routes the modulator's output (to the carrier's phase or to the sum) at the
  // modulator's slot, so on channels 0-2 both of its effects come late; the lagging
  // carrier takes it with the modulator output of the sample before.
  int carrier_connection_stage = std::max(modulator_stage, carrier_stage);
  if (late_alias) {
    // The whole write, one sample late, on both operators alike.
    modulator_stage = carrier_stage = feedback_stage = carrier_connection_stage = 1;
  }
  uint8_t stages = 0;
  switch (group) {
    case 0xA0:
      if (stage == carrier_stage) WriteFrequencyLow(chip, carrier, value);
      if (stage == modulator_stage) WriteFrequencyLow(chip, modulator, value);
      stages = StageBit(carrier_stage) | StageBit(modulator_stage);
      break;
    case 0xB0:
      if (stage == carrier_stage) WriteFrequencyHigh(chip, carrier, value);
      if (stage == modulator_stage) WriteFrequencyHigh(chip, modulator, value);
      stages = StageBit(carrier_stage) | StageBit(modulator_stage);
      break;
    case 0xC0:
      if (stage == carrier_connection_stage) WriteConnection(chip.slots[carrier], value);
      if (stage == modulator_stage) WriteConnection(chip.slots[modulator], value);
      if (stage == feedback_stage) WriteFeedback(chip.slots[modulator], value);
      stages =
          StageBit(carrier_connection_stage) | StageBit(modulator_stage) | StageBit(feedback_stage);
      break;
    default:
      break;
  }
  return stage == 0 ? static_cast<uint8_t>(stages & ~StageBit(0)) : 0;
}

// Register 0x04. A start loads the preset in the sample of the write and counts from
// the next sample on; with CSM on, a start of timer 1 keys every operator in that
// sample. A stop acts after the count of its own sample, so a stop written in the
// sample of an overflow still lets that overflow (and its CSM pulse) happen: the stop
// is the write's part at stage 1. Returns the later stages that have a part.
uint8_t WriteTimerControl(ChipState& chip, uint8_t value, int stage) {
  if (value & 0x80) {  // IRQ reset: the other bits of this write are ignored
    if (stage == 0) {
      chip.timer1.flag = false;
      chip.timer2.flag = false;
    }
    return 0;
  }
  const bool start1 = (value & 0x01) != 0;
  const bool start2 = (value & 0x02) != 0;
  if (stage != 0) {
    if (!start1) chip.timer1.running = false;
    if (!start2) chip.timer2.running = false;
    return 0;
  }
  auto control = [&chip](Timer& timer, bool masked, bool start) {
    timer.masked = masked;
    if (masked) timer.flag = false;
    if (start && !timer.running) {
      timer.count = timer.preset;
      timer.counts_from = chip.sample_count + 1;
      timer.running = true;
      return true;
    }
    return false;
  };
  if (control(chip.timer1, (value & 0x40) != 0, start1) && chip.csm) chip.csm_key = 1;
  control(chip.timer2, (value & 0x20) != 0, start2);
  const bool stops = (!start1 && chip.timer1.running) || (!start2 && chip.timer2.running);
  return stops ? StageBit(1) : 0;
}

void WriteRhythm(ChipState& chip, uint8_t value) {
  const bool vibrato_deep = (value & 0x40) != 0;
  chip.am_deep = (value & 0x80) != 0;
  chip.rhythm = (value & 0x20) != 0;
  UpdateTremolo(chip);
  auto& s = chip.slots;
  s[ModulatorSlot(6)].rhythm_key = (value & 0x10) != 0;  // BD
  s[CarrierSlot(6)].rhythm_key = (value & 0x10) != 0;
  s[ModulatorSlot(7)].rhythm_key = (value & 0x01) != 0;  // HH
  s[CarrierSlot(7)].rhythm_key = (value & 0x08) != 0;    // SD
  s[ModulatorSlot(8)].rhythm_key = (value & 0x04) != 0;  // TOM
  s[CarrierSlot(8)].rhythm_key = (value & 0x02) != 0;    // TC
  // The keys reach every slot now, the lagging one included: for it that is a pass early.
  for (int i = 0; i < kSlotCount; ++i) UpdateKey(chip, i);
  if (vibrato_deep != chip.vibrato_deep) {
    chip.vibrato_deep = vibrato_deep;
    for (int i = 0; i < kSlotCount; ++i) {
      if (i != kLaggingSlot) UpdateIncrement(chip, i);
    }
  }
}

}  // namespace

void UpdateIncrement(ChipState& chip, int s) {
  const Slot& slot = chip.slots[s];
  int fnumber = slot.fnumber;
  if (slot.vibrato) {
    // Offset by vibrato position: 0, +r/2, +r, +r/2, 0, -r/2, -r, -r/2 (deep), each halved
    // again when shallow; r is the top three F-number bits.
    const int r = (fnumber >> 7) & 7;
    const uint32_t position = VibratoPosition(chip, s);
    const int shallow = chip.vibrato_deep ? 0 : 1;
    int offset = 0;
    if (position & 3) offset = (position & 1) ? r >> (1 + shallow) : r >> shallow;
    if (position & 4) offset = -offset;
    fnumber += offset;
  }
  const uint32_t shifted = (static_cast<uint32_t>(fnumber) << slot.block) >> 1;
  chip.lanes.increment[s] = (shifted * kMultiplierTimesTwo[slot.reg20 & 0x0F]) >> 1;
}

void UpdateTremolo(ChipState& chip) {
  const uint16_t value = TremoloValue(chip.am_deep, chip.tremolo_position);
  if (value == chip.am_value) return;
  chip.am_value = value;
  for (int i = 0; i < kSlotCount; ++i) {
    if (chip.lanes.am_mask[i] != 0) UpdateAttenuation8(chip, i);
  }
}

void ResetState(ChipState& chip) {
  const ChipOptions options = chip.options;
  const Tables* tables = chip.tables;
  chip.bus.Clear();
  BusQueue bus = std::move(chip.bus);
  chip = ChipState{};
  chip.bus = std::move(bus);
  chip.options = options;
  chip.tables = tables;
  chip.lanes.level.fill(static_cast<uint16_t>(kMaxLevel));
  for (int i = 0; i < kSlotCount; ++i) {
    chip.slots[i].wave = tables->wave[0].data();
    WriteFeedback(chip.slots[i], 0);
    UpdateRates(chip, i);  // also the envelope flags
    UpdateAttenuation8(chip, i);
  }
  // Where the free-running counters stand at sample 0 after a reset.
  chip.eg = EnvelopeCounter{.parity = 1, .counter = 2, .carry = 0, .z = 1, .q = 1};
  chip.tremolo_sub = 5;
  chip.vibrato_counter = 6;
  chip.noise = kNoiseAtSampleZero;
  // The sample before sample 0, as far as the top cymbal looks back to it.
  chip.previous_counter_state = EnvelopeCounterIndex(0, 1, 1);
}

uint8_t ApplyWrite(ChipState& chip, uint8_t reg, uint8_t value, int stage) {
  if ((reg >= 0x20 && reg < 0xA0) || reg >= 0xE0) {
    const int base = reg & 0xE0;
    const int slot = SlotForOffset(reg & 0x1F);
    if (slot == kNoSlot) return 0;
    const int operator_stage = slot == kLaggingSlot ? 2 : 1;
    if (stage == 0) {
      // The waveform register's write strobe is gated by WSE at the time of the write:
      // a dropped write is lost, and the stored waveform stays.
      const bool gated =
          base == 0xE0 && !chip.waveform_select && !chip.options.waveforms_always_enabled;
      return gated ? 0 : StageBit(operator_stage);
    }
    if (stage == operator_stage) WriteOperator(chip, slot, base, value);
    return 0;
  }
  if (reg >= 0xA0 && reg < 0xD0 && reg != 0xBD) {
    const int channel = kChannelForNibble[reg & 0x0F];
    if (channel < 0) return 0;
    const int nibble = reg & 0x0F;
    const bool late_alias = nibble >= kFirstLateAlias && nibble <= kLastLateAlias;
    return WriteChannel(chip, reg & 0xF0, channel, value, stage, late_alias);
  }
  if (reg == 0x04) return WriteTimerControl(chip, value, stage);
  if (stage != 0) {
    // The lagging slot's part of the global registers that reach into the slots.
    if (reg == 0x08) UpdateRates(chip, kLaggingSlot);
    if (reg == 0xBD) UpdateIncrement(chip, kLaggingSlot);
    return 0;
  }
  switch (reg) {
    case 0x01:  // only WSE is modelled; the LSI test bits must stay 0 in use
      chip.waveform_select = (value & 0x20) != 0;
      break;
    case 0x02:
      chip.timer1.preset = value;
      break;
    case 0x03:
      chip.timer2.preset = value;
      break;
    case 0x08:
      chip.csm = (value & 0x80) != 0;
      chip.note_select = (value & 0x40) != 0;
      for (int i = 0; i < kSlotCount; ++i) {
        if (i != kLaggingSlot) UpdateRates(chip, i);
      }
      return StageBit(1);
    case 0xBD:
      WriteRhythm(chip, value);
      return StageBit(1);
    default:
      break;
  }
  return 0;
}

}  // namespace wavelorn::opl2::detail
