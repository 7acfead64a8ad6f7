// Silent stretches are skipped at once, not rendered sample by sample. The shortcut must
// leave nothing behind that a later note could hear: every script below runs on a chip
// that takes it and on one made to render every sample the full way, in blocks of
// changing size, and the two must agree on every sample, and after every block on the
// status register and on the whole internal state. The notes after each silence are
// what shows the state in the sound: feedback reads the silent operators' output
// history, the rhythm voices read running phases and the noise, the LFOs and the
// envelope counter shape every new note.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/opl2/chip_state.h"
#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"

namespace wavelorn::opl2::testing {
namespace {

// Two chips driven alike: one that skips silent stretches and one made to render every
// sample. Renders in blocks of ever-changing size, alternating the DAC and the
// accumulator output, and after every block compares the samples, the status register
// and the whole internal state (phases, counters, output histories: also what a later
// note would only show in rare positions).
class TwinChips {
 public:
  TwinChips() = default;
  // Both chips with these options, apart from the path they take.
  explicit TwinChips(ChipOptions options)
      : shortcut_(WithPath(options, false)), reference_(WithPath(options, true)) {}

  void Write(uint8_t reg, uint8_t value) {
    shortcut_.Write(reg, value);
    reference_.Write(reg, value);
  }

  void Render(size_t count) {
    // Sizes that make writes land right at the end of silent runs, one sample into
    // them, and across the chip's internal runs of 64 and 1024.
    static constexpr std::array<size_t, 12> kBlockSizes = {1,    700, 3, 1024, 64,  2,
                                                           4095, 511, 1, 1025, 333, 9000};
    while (count > 0) {
      const size_t block = std::min(count, kBlockSizes[block_index_ % kBlockSizes.size()]);
      std::vector<int16_t> ours(block);
      std::vector<int16_t> theirs(block);
      if (block_index_ % 2 == 0) {
        shortcut_.GenerateAccumulator(ours.data(), block);
        reference_.GenerateAccumulator(theirs.data(), block);
      } else {
        shortcut_.Generate(ours.data(), block);
        reference_.Generate(theirs.data(), block);
      }
      Compare(ours, theirs);
      sounding_samples_ += static_cast<size_t>(
          std::count_if(theirs.begin(), theirs.end(), [](int16_t s) { return s != 0 && s != -1; }));
      ++block_index_;
      count -= block;
    }
  }

  // Reports the first difference, where it was.
  void ExpectAlike() const {
    EXPECT_EQ(first_sample_difference_, "") << "from the first differing sample on";
    EXPECT_EQ(first_status_difference_, "");
    EXPECT_EQ(first_state_difference_, "") << "the internal state differs after that block";
  }

  uint64_t sample_count() const { return reference_.sample_count(); }
  uint64_t skipped_sample_count() const { return detail::StateOf(shortcut_).skipped_sample_count; }
  uint64_t skipped_channel_samples() const {
    return detail::StateOf(shortcut_).skipped_channel_samples;
  }
  uint64_t reference_skipped_sample_count() const {
    return detail::StateOf(reference_).skipped_sample_count;
  }
  uint64_t reference_skipped_channel_samples() const {
    return detail::StateOf(reference_).skipped_channel_samples;
  }
  size_t sounding_samples() const { return sounding_samples_; }

 private:
  static ChipOptions WithPath(ChipOptions options, bool per_sample) {
    options.always_per_sample = per_sample;
    return options;
  }

  void Compare(const std::vector<int16_t>& ours, const std::vector<int16_t>& theirs) {
    const std::string where = "block " + std::to_string(block_index_) + " ending at sample " +
                              std::to_string(reference_.sample_count());
    const auto [a, b] = std::mismatch(ours.begin(), ours.end(), theirs.begin());
    if (a != ours.end() && first_sample_difference_.empty()) {
      first_sample_difference_ = where + ", sample " + std::to_string(a - ours.begin()) +
                                 " of it: " + std::to_string(*a) + " instead of " +
                                 std::to_string(*b);
    }
    if (shortcut_.ReadStatus() != reference_.ReadStatus() && first_status_difference_.empty()) {
      first_status_difference_ = where;
    }
    // Everything but the options and the counts of skipped samples must agree.
    detail::ChipState state = detail::StateOf(shortcut_);
    state.options = detail::StateOf(reference_).options;
    state.skipped_sample_count = detail::StateOf(reference_).skipped_sample_count;
    state.skipped_channel_samples = detail::StateOf(reference_).skipped_channel_samples;
    if (!(state == detail::StateOf(reference_)) && first_state_difference_.empty()) {
      first_state_difference_ = where;
    }
  }

  Ym3812 shortcut_;
  Ym3812 reference_{ChipOptions{.always_per_sample = true}};
  size_t block_index_ = 0;
  size_t sounding_samples_ = 0;
  std::string first_sample_difference_;
  std::string first_status_difference_;
  std::string first_state_difference_;
};

using Script = void (*)(TwinChips&);

// The key alone, in one write, so that it lands on the first sample after a silence.
void SetKey(TwinChips& chip, int channel, uint16_t fnumber, int block, bool key) {
  chip.Write(static_cast<uint8_t>(0xB0 + channel),
             static_cast<uint8_t>((key ? 0x20 : 0) | (block << 2) | (fnumber >> 8)));
}

// Pitch and key.
void SetPitch(TwinChips& chip, int channel, uint16_t fnumber, int block, bool key) {
  chip.Write(static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(fnumber & 0xFF));
  SetKey(chip, channel, fnumber, block, key);
}

// An instrument that falls silent a few hundred samples after its key-off: instant
// attack, held, fastest release.
constexpr OperatorRegs kShortModulator{.reg20 = 0x21, .reg40 = 0x10, .reg60 = 0xF0, .reg80 = 0x0F};
constexpr OperatorRegs kShortCarrier{};
// One that decays to silence while keyed: no EGT, so the sustain runs on to the bottom.
constexpr OperatorRegs kDecayingToSilence{
    .reg20 = 0x01, .reg40 = 0x00, .reg60 = 0xF8, .reg80 = 0xF6};

void SetUpChannel(TwinChips& chip, int channel, const OperatorRegs& modulator,
                  const OperatorRegs& carrier, uint8_t feedback_connection) {
  WriteOperator(chip, kModulatorOffset[channel], modulator);
  WriteOperator(chip, CarrierOffset(channel), carrier);
  chip.Write(static_cast<uint8_t>(0xC0 + channel), feedback_connection);
}

// Feedback reads the last two outputs of a modulator, which a silent one keeps making
// (0, or -1 on the negative half of the sine): a note keyed on the first sample after a
// silence starts from them. One channel at a time, each of the skewed channels 0-2,
// of 3-5 and of the delayed 6-8, with pitches that keep the silent phase crossing the
// half-wave boundaries slowly (block 0), standing still (F-number 1), and on channel 4
// (multiplier 8) stepping back a tiny step a sample (1023 in block 7) or jumping half a
// cycle a sample (512 in block 7).
void FeedbackAcrossSilence(TwinChips& chip) {
  constexpr std::array<int, 3> kChannels = {0, 4, 8};
  for (int ch : kChannels) {
    OperatorRegs mod = kShortModulator;
    mod.reg20 = ch == 4 ? 0x28 : 0x21;                 // MULT 8 on channel 4
    SetUpChannel(chip, ch, mod, kShortCarrier, 0x0E);  // FB 7, FM
  }
  struct Pitch {
    uint16_t fnumber;
    int block;
  };
  constexpr std::array<Pitch, 7> kPitches = {
      {{0x244, 4}, {0x0B7, 0}, {0x001, 0}, {0x200, 7}, {0x3FF, 7}, {0x02D, 1}, {0x2C1, 3}}};
  size_t silence = 3000;
  for (const Pitch& p : kPitches) {
    for (int ch : kChannels) {
      SetPitch(chip, ch, p.fnumber, p.block, false);
      for (int repeat = 0; repeat < 3; ++repeat) {
        chip.Render(silence);
        SetKey(chip, ch, p.fnumber, p.block, true);
        chip.Render(600);
        SetKey(chip, ch, p.fnumber, p.block, false);
        silence = silence * 5 / 4 % 20000 + 1001;
      }
    }
  }
  // Pitches changed while silent: the phases freeze or race where no note is heard.
  for (int ch : kChannels) SetPitch(chip, ch, 0x001, 0, false);
  chip.Render(3000);
  for (int ch : kChannels) SetPitch(chip, ch, 0x200, 7, false);
  chip.Render(2049);
  SetKey(chip, 4, 0x200, 7, true);
  chip.Render(2000);
}

// Vibrato and tremolo at both depths keep running through the silences; each note
// starts wherever they stand, and the silences are of lengths that do not divide their
// periods.
void LfosAcrossSilence(TwinChips& chip) {
  chip.Write(0xBD, 0xC0);
  const OperatorRegs lfo_mod{.reg20 = 0xE1, .reg40 = 0x18, .reg60 = 0xF0, .reg80 = 0x0F};
  const OperatorRegs lfo_car{.reg20 = 0xE2, .reg40 = 0x00, .reg60 = 0xF0, .reg80 = 0x0F};
  SetUpChannel(chip, 2, lfo_mod, lfo_car, 0x0A);
  SetUpChannel(chip, 6, lfo_mod, lfo_car, 0x01);
  SetPitch(chip, 2, 0x3A0, 5, false);
  SetPitch(chip, 6, 0x1F0, 3, false);
  constexpr std::array<size_t, 8> kSilences = {3001, 12345, 1023, 1025, 8199, 40000, 1, 777};
  auto key = [&](int channel, bool on) {
    if (channel == 2) SetKey(chip, 2, 0x3A0, 5, on);
    if (channel == 6) SetKey(chip, 6, 0x1F0, 3, on);
  };
  for (size_t i = 0; i < kSilences.size(); ++i) {
    // Either channel first, on the sample after the silence.
    key(i % 2 ? 2 : 6, true);
    key(i % 2 ? 6 : 2, true);
    chip.Render(2500);
    key(2, false);
    key(6, false);
    if (i == 3) chip.Write(0xBD, 0x00);  // shallow from here on
    chip.Render(kSilences[i]);
  }
}

// Rhythm mode: the hi-hat and the top cymbal derive their phases from each other's
// running accumulators (also of the sample before) and the hi-hat and snare from the
// noise, so each voice keyed alone after a silence shows the state of the others.
// Vibrato keeps the hi-hat's and cymbal's increments changing while all is silent.
// At the end rhythm mode goes off and channel 7 plays with feedback, from the history
// its modulator kept as the hi-hat.
void RhythmAcrossSilence(TwinChips& chip) {
  chip.Write(0x01, 0x20);
  chip.Write(0xBD, 0xE0);
  const OperatorRegs vib{.reg20 = 0x63, .reg40 = 0x00, .reg60 = 0xF0, .reg80 = 0x0F};
  SetUpChannel(chip, 6, kShortModulator, kShortCarrier, 0x0C);
  SetUpChannel(chip, 7, vib, kShortCarrier, 0x00);
  SetUpChannel(chip, 8, kShortCarrier, vib, 0x00);
  SetPitch(chip, 6, 0x120, 3, false);
  SetPitch(chip, 7, 0x2F1, 5, false);
  SetPitch(chip, 8, 0x1C3, 6, false);
  chip.Render(5000);
  // Hi-hat, cymbal, snare, tom-tom, bass drum, then hi-hat and cymbal together; each
  // four times.
  constexpr std::array<uint8_t, 6> kKeys = {0x01, 0x02, 0x08, 0x04, 0x10, 0x03};
  size_t silence = 4000;
  for (int round = 0; round < 4; ++round) {
    for (uint8_t key : kKeys) {
      chip.Write(0xBD, static_cast<uint8_t>(0xE0 | key));
      chip.Render(700);
      chip.Write(0xBD, 0xE0);
      chip.Render(silence);
      silence = silence * 7 / 5 % 15000 + 1;
    }
  }
  // The hi-hat's waveform changes while silent (the quarter sine has no negative half,
  // so its silent history is all zero).
  chip.Write(0xF1, 0x03);
  chip.Render(3000);
  chip.Write(0xBD, 0xE1);
  chip.Render(900);
  chip.Write(0xBD, 0xE0);
  chip.Render(7000);
  chip.Write(0xF1, 0x00);
  chip.Render(7001);
  chip.Write(0xC7, 0x0E);
  chip.Write(0xBD, 0xC0);
  SetKey(chip, 7, 0x2F1, 5, true);
  chip.Render(2000);
}

// Both timers run, overflow and are reset through long silences.
void TimersAcrossSilence(TwinChips& chip) {
  chip.Write(0x02, 0x10);
  chip.Write(0x03, 0xC0);
  chip.Write(0x04, 0x03);
  chip.Render(20000);
  chip.Write(0x04, 0x80);  // IRQ reset; both keep running
  chip.Render(777);
  chip.Write(0x04, 0x80);
  chip.Write(0x04, 0x23);  // timer 2 masked
  chip.Render(30000);
  chip.Write(0x02, 0xFF);  // new preset, taken at the next overflow
  chip.Render(12345);
  chip.Write(0x04, 0x02);  // timer 1 stopped
  chip.Write(0x04, 0x80);
  chip.Render(50000);
  SetUpChannel(chip, 3, kShortModulator, kShortCarrier, 0x06);
  SetPitch(chip, 3, 0x2A0, 4, true);
  chip.Render(3000);
}

// CSM mode: every timer 1 overflow keys every operator on for one sample, a click that
// dies away before the next. Also with rhythm mode, where the top cymbal takes the key
// pulse a sample late.
void CsmPulses(TwinChips& chip) {
  for (int ch = 0; ch < 9; ++ch) SetUpChannel(chip, ch, kShortModulator, kShortCarrier, 0x04);
  for (int ch = 0; ch < 9; ++ch)
    SetPitch(chip, ch, static_cast<uint16_t>(0x150 + 17 * ch), 4, false);
  chip.Write(0x08, 0x80);
  chip.Write(0x02, 0x00);  // 256 ticks: an overflow every 1024 samples
  chip.Write(0x04, 0x01);
  chip.Render(30000);
  chip.Write(0xBD, 0x20);
  chip.Render(30000);
  chip.Write(0x02, 0x80);
  chip.Render(10000);
  chip.Write(0x04, 0x00);
  chip.Write(0x08, 0x00);
  chip.Write(0xBD, 0x00);
  // Every voice but the top cymbal keyed and decayed to silence, where a key pulse does
  // not restart it: only the cymbal, in release, restarts, and it takes the pulse from
  // the sample after the overflow, when everything else is silent again.
  for (int ch = 0; ch < 9; ++ch)
    SetUpChannel(chip, ch, kDecayingToSilence, kDecayingToSilence, 0x00);
  WriteOperator(chip, CarrierOffset(8), kShortCarrier);
  for (int ch = 0; ch < 6; ++ch) SetKey(chip, ch, static_cast<uint16_t>(0x150 + 17 * ch), 4, true);
  chip.Write(0xBD, 0x3D);  // rhythm mode: bass drum, snare, tom-tom and hi-hat keyed
  chip.Render(30000);
  chip.Write(0x08, 0x80);
  chip.Write(0x04, 0x01);
  chip.Render(3000);
  // A sample at a time, so that the shortcut is tried on the sample after each pulse.
  for (int i = 0; i < 5000; ++i) chip.Render(1);
}

// Release tails rendered a sample at a time, so that the shortcut is tried on the very
// sample after the last operator falls silent: the delayed carriers of channels 6-8
// (and the rhythm voices) still add that last output, often -1, to that sample.
void ReleaseTailsSampleBySample(TwinChips& chip) {
  // Carriers stuck in attack (attack rate 0) at full attenuation are not silent: they
  // add -1 on their negative half-waves, until a key-off lets them rest at once.
  const OperatorRegs stuck{.reg20 = 0x21, .reg40 = 0x00, .reg60 = 0x00, .reg80 = 0x0F};
  for (int ch = 6; ch < 9; ++ch)
    SetUpChannel(
        chip, ch,
        OperatorRegs{.reg20 = 0x21, .reg40 = 0x3F, .reg60 = 0x00, .reg80 = 0x0F, .waveform = 1},
        stuck, 0x01);
  chip.Write(0x01, 0x20);
  for (int note = 0; note < 12; ++note) {
    for (int ch = 6; ch < 9; ++ch)
      SetPitch(chip, ch, static_cast<uint16_t>(0x100 + 37 * note + 5 * ch), 4, true);
    chip.Render(500 + 77 * static_cast<size_t>(note));
    for (int ch = 6; ch < 9; ++ch)
      SetKey(chip, ch, static_cast<uint16_t>(0x100 + 37 * note + 5 * ch), 4, false);
    for (int i = 0; i < 300; ++i) chip.Render(1);
    chip.Render(2000);
  }
  // Ordinary release tails, melodic and rhythmic.
  for (int ch = 6; ch < 9; ++ch) SetUpChannel(chip, ch, kShortModulator, kShortCarrier, 0x01);
  for (int note = 0; note < 16; ++note) {
    if (note == 8) chip.Write(0xBD, 0x20);
    for (int ch = 6; ch < 9; ++ch)
      SetPitch(chip, ch, static_cast<uint16_t>(0x100 + 37 * note + 5 * ch), 4, true);
    if (note >= 8) chip.Write(0xBD, static_cast<uint8_t>(0x20 | (1 << (note % 5))));
    chip.Render(1000);
    for (int ch = 6; ch < 9; ++ch)
      SetKey(chip, ch, static_cast<uint16_t>(0x100 + 37 * note + 5 * ch), 4, false);
    if (note >= 8) chip.Write(0xBD, 0x20);
    for (int i = 0; i < 1500; ++i) chip.Render(1);
    chip.Render(4000);
  }
}

// The tracker's chip reset, a burst of 288 writes at one instant that the bus spreads
// over 384 samples of silence, then a note now and then.
void TrackerResetAndNotes(TwinChips& chip) {
  for (int reg = 0x00; reg <= 0xFF; ++reg) chip.Write(static_cast<uint8_t>(reg), 0);
  chip.Write(0x01, 0);
  for (int reg = 0xB0; reg <= 0xB8; ++reg) chip.Write(static_cast<uint8_t>(reg), 0);
  for (int reg = 0x80; reg <= 0x95; ++reg) chip.Write(static_cast<uint8_t>(reg), 0xFF);
  chip.Render(30000);
  SetUpChannel(chip, 3, OperatorRegs{.reg20 = 0x01, .reg40 = 0x12, .reg60 = 0xF3, .reg80 = 0x4A},
               OperatorRegs{.reg20 = 0x01, .reg40 = 0x00, .reg60 = 0xF3, .reg80 = 0x4A}, 0x08);
  for (int i = 0; i < 4; ++i) {
    const auto fnumber = static_cast<uint16_t>(0x200 + 40 * i);
    SetPitch(chip, 3, fnumber, 4, true);
    chip.Render(4000);
    SetKey(chip, 3, fnumber, 4, false);
    chip.Render(25000);
  }
}

// Envelopes that reach silence with the key still held (decay and sustain run on to
// the bottom without EGT): silent and settled while keyed. The next key-off and key-on
// start the note again.
void SilentWhileKeyed(TwinChips& chip) {
  SetUpChannel(chip, 5, kDecayingToSilence, kDecayingToSilence, 0x0F);
  for (int i = 0; i < 3; ++i) {
    SetPitch(chip, 5, 0x1B0, 5, true);
    chip.Render(40000);
    SetKey(chip, 5, 0x1B0, 5, false);
    chip.Render(3001);
  }
}

// Register writes that change what a later note hears but make no sound, each landing
// inside a silence: pitch, feedback and connection, waveform, level, the LFO depths and
// note select.
void SilentWrites(TwinChips& chip) {
  chip.Write(0x01, 0x20);
  SetUpChannel(chip, 1, kShortModulator, kShortCarrier, 0x0E);
  SetPitch(chip, 1, 0x300, 4, true);
  chip.Render(2000);
  SetKey(chip, 1, 0x300, 4, false);
  chip.Render(3000);
  SetPitch(chip, 1, 0x111, 6, false);
  chip.Render(1);
  chip.Write(0xC1, 0x0B);
  chip.Render(2);
  chip.Write(0xE1, 0x02);
  chip.Write(0x21, 0xC4);
  chip.Render(3);
  chip.Write(0xBD, 0xC0);
  chip.Write(0x08, 0x40);
  chip.Render(5000);
  chip.Write(0xE1, 0x00);
  chip.Render(1024);
  chip.Write(0x41, 0x3F);
  chip.Render(999);
  SetKey(chip, 1, 0x111, 6, true);
  chip.Render(2000);
}

// The envelope counter wraps after 2^19 samples, and the die carries the wrap into the
// step after it. A silence skipped across the wrap, in runs that end on every sample
// near it, must leave the counter and its carry where the per-sample loop does; the
// slow attack and decay keyed just after it step on the counter's values.
void EnvelopeCounterWrapAcrossSilence(TwinChips& chip) {
  const OperatorRegs slow{.reg20 = 0x21, .reg40 = 0x00, .reg60 = 0x82, .reg80 = 0x0F};
  SetUpChannel(chip, 3, kShortModulator, slow, 0x01);
  SetPitch(chip, 3, 0x244, 4, false);
  constexpr size_t kWrapSamples = size_t{1} << 19;
  chip.Render(kWrapSamples - 20);
  for (int i = 0; i < 30; ++i) chip.Render(1);
  SetKey(chip, 3, 0x244, 4, true);
  chip.Render(6000);
  SetKey(chip, 3, 0x244, 4, false);
  chip.Render(3000);
}

// One note held throughout (channel 4, tremolo on its carrier) while the other channels
// fall silent and stay so, their modulators' silent output history, their phases and the
// vibrato of their increments running on beside it; then notes keyed on them one by one
// at odd times, each starting from that state: the skewed channel 0, the delayed channel
// 7 (whose phase the top cymbal reads later) and the lagging carrier of channel 8.
void ChannelsSilentBesideASoundingOne(TwinChips& chip) {
  chip.Write(0xBD, 0xC0);
  const OperatorRegs held_mod{.reg20 = 0x21, .reg40 = 0x18, .reg60 = 0xF2, .reg80 = 0x35};
  const OperatorRegs held_car{.reg20 = 0xA1, .reg40 = 0x00, .reg60 = 0xF1, .reg80 = 0x25};
  SetUpChannel(chip, 4, held_mod, held_car, 0x08);
  const OperatorRegs vib_mod{.reg20 = 0x62, .reg40 = 0x14, .reg60 = 0xF0, .reg80 = 0x0F};
  const OperatorRegs vib_car{.reg20 = 0x61, .reg40 = 0x00, .reg60 = 0xF0, .reg80 = 0x0F};
  constexpr std::array<int, 3> kSilent = {0, 7, 8};
  for (int ch : kSilent) SetUpChannel(chip, ch, vib_mod, vib_car, 0x0E);  // FB 7, FM
  SetPitch(chip, 4, 0x1CA, 4, true);
  for (int ch : kSilent) SetPitch(chip, ch, static_cast<uint16_t>(0x2C1 + ch), 5, true);
  chip.Render(900);
  for (int ch : kSilent) SetKey(chip, ch, static_cast<uint16_t>(0x2C1 + ch), 5, false);
  size_t silence = 7001;
  for (int round = 0; round < 3; ++round) {
    for (int ch : kSilent) {
      chip.Render(silence);
      SetKey(chip, ch, static_cast<uint16_t>(0x2C1 + ch), 5, true);
      chip.Render(700);
      SetKey(chip, ch, static_cast<uint16_t>(0x2C1 + ch), 5, false);
      silence = silence * 3 / 2 % 30000 + 1023;
    }
    if (round == 1) chip.Write(0xBD, 0x00);  // shallow from here on
  }
  chip.Render(5000);
}

// What a careless program may write, a write before every sample, beside one held note
// and then into a silence: timer 1 started and stopped in turn with CSM on (every start
// keys every operator), CSM switched on and off under a timer that overflows every tick,
// and addresses that nothing answers.
void CarelessWrites(TwinChips& chip) {
  const OperatorRegs held_mod{.reg20 = 0x21, .reg40 = 0x18, .reg60 = 0xF2, .reg80 = 0x35};
  const OperatorRegs held_car{.reg20 = 0xA1, .reg40 = 0x00, .reg60 = 0xF1, .reg80 = 0x25};
  for (int ch = 0; ch < 9; ++ch) SetUpChannel(chip, ch, kShortModulator, kShortCarrier, 0x0C);
  SetUpChannel(chip, 4, held_mod, held_car, 0x08);
  SetPitch(chip, 4, 0x1CA, 4, true);
  chip.Render(3000);
  constexpr std::array<uint8_t, 8> kUnused = {0x00, 0x06, 0x1F, 0x36, 0xAC, 0xBC, 0xD5, 0xF9};
  auto every_sample = [&](int samples, auto write) {
    for (int i = 0; i < samples; ++i) {
      write(i);
      chip.Render(1);
    }
  };
  chip.Write(0x02, 0xF0);
  chip.Write(0x08, 0x80);
  every_sample(2000, [&](int i) { chip.Write(0x04, static_cast<uint8_t>(i & 1)); });
  chip.Write(0x02, 0xFF);
  chip.Write(0x04, 0x01);
  every_sample(2000, [&](int i) { chip.Write(0x08, static_cast<uint8_t>((i & 1) << 7)); });
  chip.Write(0x08, 0x00);
  chip.Render(3000);  // the bus catches up and the keyed voices ring out
  every_sample(2000, [&](int i) {
    chip.Write(kUnused[static_cast<size_t>(i) % kUnused.size()], static_cast<uint8_t>(i));
  });
  chip.Write(static_cast<uint8_t>(0x80 + kModulatorOffset[4]), 0x0F);  // fastest release
  chip.Write(static_cast<uint8_t>(0x80 + CarrierOffset(4)), 0x0F);
  SetKey(chip, 4, 0x1CA, 4, false);
  for (int i = 0; i < 20; ++i) {
    chip.Write(kUnused[static_cast<size_t>(i) % kUnused.size()], 0xFF);
    chip.Render(1000);
  }
}

// Random programs from fixed seeds: random instruments and registers, notes and rhythm
// keys, then everything keyed off for long enough to fall silent.
template <uint32_t kSeed>
void RandomProgram(TwinChips& chip) {
  std::mt19937 random(kSeed);
  auto below = [&](uint32_t n) { return random() % n; };
  auto byte = [&] { return static_cast<uint8_t>(random()); };
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 6; ++i) {
      const int ch = static_cast<int>(below(9));
      for (uint8_t offset : {kModulatorOffset[ch], CarrierOffset(ch)}) {
        // Attack rate at least 1 and release rate at least 10: every note ends.
        chip.Write(static_cast<uint8_t>(0x20 + offset), byte());
        chip.Write(static_cast<uint8_t>(0x40 + offset), byte());
        chip.Write(static_cast<uint8_t>(0x60 + offset), static_cast<uint8_t>(byte() | 0x10));
        chip.Write(static_cast<uint8_t>(0x80 + offset), static_cast<uint8_t>(byte() | 0x0A));
        chip.Write(static_cast<uint8_t>(0xE0 + offset), byte());
      }
      chip.Write(static_cast<uint8_t>(0xC0 + ch), byte());
      chip.Write(static_cast<uint8_t>(0xA0 + ch), byte());
      chip.Write(static_cast<uint8_t>(0xB0 + ch), static_cast<uint8_t>(byte() | 0x20));
      if (below(3) == 0) chip.Write(0xBD, byte());
      if (below(4) == 0) chip.Write(0x01, static_cast<uint8_t>(byte() & 0x20));
      if (below(5) == 0) {
        chip.Write(0x02, byte());
        chip.Write(0x03, byte());
        chip.Write(0x04, static_cast<uint8_t>(byte() & 0x63));
      }
      if (below(6) == 0) chip.Write(0x08, static_cast<uint8_t>(byte() & 0xC0));
      chip.Render(1 + below(3000));
    }
    for (int ch = 0; ch < 9; ++ch)
      chip.Write(static_cast<uint8_t>(0xB0 + ch), static_cast<uint8_t>(byte() & 0x1F));
    chip.Write(0xBD, static_cast<uint8_t>(byte() & 0xE0));
    chip.Write(0x08, static_cast<uint8_t>(byte() & 0x40));  // no CSM pulses in the silence
    chip.Render(20000 + below(20000));
  }
}

struct SilenceCase {
  const char* name;
  Script script;
  // Of all samples, at least this share must have taken the shortcut; otherwise the
  // comparison would only set the full path against itself.
  int min_skipped_percent;
  // Of all samples, at least this share must have skipped silent channels beside
  // sounding ones, counted once per channel.
  int min_channel_skipped_percent = 0;
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class SilentStretches : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilentStretches, SkippedSilenceLeavesTheSameChipAsRenderingIt) {
  TwinChips chip;
  GetParam().script(chip);
  chip.ExpectAlike();
  EXPECT_EQ(chip.reference_skipped_sample_count(), 0u);
  EXPECT_EQ(chip.reference_skipped_channel_samples(), 0u);
  EXPECT_GE(chip.skipped_sample_count() * 100,
            chip.sample_count() * static_cast<uint64_t>(GetParam().min_skipped_percent));
  EXPECT_GE(chip.skipped_channel_samples() * 100,
            chip.sample_count() * static_cast<uint64_t>(GetParam().min_channel_skipped_percent));
  // And the notes between the silences sound.
  EXPECT_GT(chip.sounding_samples(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SilentStretches,
    ::testing::Values(
        SilenceCase{"FeedbackAcrossSilence", FeedbackAcrossSilence, 60},
        SilenceCase{"LfosAcrossSilence", LfosAcrossSilence, 60},
        SilenceCase{"RhythmAcrossSilence", RhythmAcrossSilence, 60},
        SilenceCase{"TimersAcrossSilence", TimersAcrossSilence, 90},
        SilenceCase{"CsmPulses", CsmPulses, 60},
        SilenceCase{"ReleaseTailsSampleBySample", ReleaseTailsSampleBySample, 40},
        SilenceCase{"TrackerResetAndNotes", TrackerResetAndNotes, 70},
        SilenceCase{"SilentWhileKeyed", SilentWhileKeyed, 60},
        SilenceCase{"SilentWrites", SilentWrites, 50},
        SilenceCase{"EnvelopeCounterWrapAcrossSilence", EnvelopeCounterWrapAcrossSilence, 90},
        SilenceCase{"ChannelsSilentBesideASoundingOne", ChannelsSilentBesideASoundingOne, 0, 500},
        SilenceCase{"CarelessWrites", CarelessWrites, 20, 150},
        SilenceCase{"Random1", RandomProgram<1>, 60}, SilenceCase{"Random2", RandomProgram<2>, 60},
        SilenceCase{"Random3", RandomProgram<3>, 60}, SilenceCase{"Random4", RandomProgram<4>, 60}),
    [](const ::testing::TestParamInfo<SilenceCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Random register streams: every feature of the chip at once and in turn, FM and
// additive voices, feedback, the LFOs at both depths, rhythm mode, all waveforms with and
// without the enable bit (and on a chip that ignores it), the timers and CSM, note select,
// writes to addresses that nothing answers, bursts of writes closer than the bus allows,
// and long silences with notes keyed on right after them, over more than one wrap of the
// envelope counter. The chip that skips what is silent must give every sample, the status
// and the whole state of the chip that renders every sample in full.
class RandomStream {
 public:
  RandomStream(uint32_t seed, TwinChips& chip) : random_(seed), chip_(chip) {}

  void Play(uint64_t samples) {
    while (chip_.sample_count() < samples) Phrase();
  }

 private:
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(random_() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(random_()); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }

  void Instrument(int ch) {
    for (uint8_t offset : {kModulatorOffset[ch], CarrierOffset(ch)}) {
      chip_.Write(static_cast<uint8_t>(0x20 + offset), Byte());
      chip_.Write(static_cast<uint8_t>(0x40 + offset), OneIn(3) ? Byte() : Byte() & 0xDF);
      // Now and then an attack that never starts or a release that never ends.
      chip_.Write(static_cast<uint8_t>(0x60 + offset), OneIn(12) ? Byte() & 0x0F : Byte() | 0x10);
      chip_.Write(static_cast<uint8_t>(0x80 + offset), OneIn(12) ? Byte() & 0xF0 : Byte() | 0x04);
      chip_.Write(static_cast<uint8_t>(0xE0 + offset), Byte());
    }
    chip_.Write(static_cast<uint8_t>(0xC0 + ch), Byte());
  }

  void Note(int ch, bool key) {
    chip_.Write(static_cast<uint8_t>(0xA0 + ch), Byte());
    chip_.Write(static_cast<uint8_t>(0xB0 + ch),
                static_cast<uint8_t>((key ? 0x20 : 0) | (Byte() & 0x1F)));
  }

  // Everything released fast and keyed off, CSM off: a silence follows.
  void AllOff() {
    for (int ch = 0; ch < 9; ++ch) {
      for (uint8_t offset : {kModulatorOffset[ch], CarrierOffset(ch)})
        chip_.Write(static_cast<uint8_t>(0x80 + offset), static_cast<uint8_t>(Byte() | 0x0C));
      chip_.Write(static_cast<uint8_t>(0xB0 + ch), static_cast<uint8_t>(Byte() & 0x1F));
    }
    chip_.Write(0xBD, static_cast<uint8_t>(Byte() & 0xE0));
    chip_.Write(0x08, static_cast<uint8_t>(Byte() & 0x40));
  }

  void Phrase() {
    switch (Below(14)) {
      case 0:
      case 1:
        Instrument(static_cast<int>(Below(9)));
        break;
      case 2:
      case 3:
      case 4:
        Note(static_cast<int>(Below(9)), true);
        break;
      case 5:
        Note(static_cast<int>(Below(9)), false);
        break;
      case 6:  // depths, rhythm mode and its keys
        chip_.Write(0xBD, Byte());
        break;
      case 7:
        chip_.Write(0x01, static_cast<uint8_t>(Byte() & 0x20));
        break;
      case 8:  // the timers, CSM and note select
        chip_.Write(0x02, OneIn(2) ? static_cast<uint8_t>(0xF0 | Byte()) : Byte());
        chip_.Write(0x03, Byte());
        chip_.Write(0x04, static_cast<uint8_t>(Byte() & 0xE3));
        chip_.Write(0x08, static_cast<uint8_t>(Byte() & 0xC0));
        break;
      case 9: {  // an address nothing (or only the die's decoder) answers
        static constexpr std::array<uint8_t, 14> kUnused = {
            0x00, 0x05, 0x07, 0x0F, 0x1E, 0x26, 0x37, 0x5E, 0xA9, 0xAE, 0xBB, 0xCC, 0xD3, 0xF7};
        chip_.Write(kUnused[Below(kUnused.size())], Byte());
        break;
      }
      case 10: {  // a burst, one write a sample: the bus spaces them out
        const int writes = 2 + static_cast<int>(Below(40));
        const uint8_t kind = static_cast<uint8_t>(Below(3));
        for (int i = 0; i < writes; ++i) {
          if (kind == 0) chip_.Write(0x04, static_cast<uint8_t>(i % 2 ? 0x00 : Byte() & 0x63));
          if (kind == 1) chip_.Write(0x08, static_cast<uint8_t>(i % 2 ? 0x80 : 0x00));
          if (kind == 2) chip_.Write(static_cast<uint8_t>(0xB0 + Below(9)), Byte());
          chip_.Render(1);
        }
        break;
      }
      case 11:  // a long silence, and notes at once after it
        AllOff();
        chip_.Render(5000 + Below(120000));
        for (int i = 0, n = 1 + static_cast<int>(Below(4)); i < n; ++i)
          Note(static_cast<int>(Below(9)), true);
        if (OneIn(3)) chip_.Write(0xBD, Byte());
        break;
      default:
        break;
    }
    chip_.Render(OneIn(4) ? Below(8) : Below(4000));
  }

  std::mt19937 random_;
  TwinChips& chip_;
};

class RandomStreams : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomStreams, SkippingPathGivesTheSamplesOfThePerSamplePath) {
  // Every fourth stream on a chip that ignores the waveform-select enable bit.
  TwinChips chip(ChipOptions{.waveforms_always_enabled = GetParam() % 4 == 3});
  // Past the first wrap of the envelope counter (2^19 samples).
  RandomStream(GetParam(), chip).Play(600000);
  chip.ExpectAlike();
  EXPECT_GT(chip.sounding_samples(), 10000u);
  // Both shortcuts were taken: whole silences, and silent channels beside sounding ones.
  EXPECT_GT(chip.skipped_sample_count(), 0u);
  EXPECT_GT(chip.skipped_channel_samples(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomStreams, ::testing::Range(uint32_t{1}, uint32_t{33}));

}  // namespace
}  // namespace wavelorn::opl2::testing
