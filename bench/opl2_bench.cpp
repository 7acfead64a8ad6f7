// The YM3812 emulator alone: how many chip samples per second one core renders, and
// what that is in multiples of real time (the chip makes 49715.9 samples a second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/opl2/ym3812.h"

namespace {

using wavelorn::opl2::ChipOptions;
using wavelorn::opl2::kSampleRateHz;
using wavelorn::opl2::Ym3812;

constexpr size_t kBlockSamples = 1024;
// Register offsets of each channel's two operators.
constexpr std::array<uint8_t, 9> kModulatorOffset = {0x00, 0x01, 0x02, 0x08, 0x09,
                                                     0x0A, 0x10, 0x11, 0x12};

// One FM voice (CON 0): the operator registers 0x20, 0x40, 0x60, 0x80 of modulator
// and carrier, the modulator's waveform, the feedback, and an F-number in block 4.
struct FmVoice {
  std::array<uint8_t, 4> modulator;
  uint8_t modulator_wave;
  std::array<uint8_t, 4> carrier;
  uint8_t feedback;
  uint16_t fnumber;
};

void KeyFmVoice(Ym3812& chip, uint8_t ch, const FmVoice& voice) {
  const uint8_t mod = kModulatorOffset[ch];
  const uint8_t car = static_cast<uint8_t>(mod + 3);
  for (uint8_t i = 0; i < 4; ++i) {
    chip.Write(static_cast<uint8_t>(0x20 * (i + 1) + mod), voice.modulator[i]);
  }
  chip.Write(static_cast<uint8_t>(0xE0 + mod), voice.modulator_wave);
  for (uint8_t i = 0; i < 4; ++i) {
    chip.Write(static_cast<uint8_t>(0x20 * (i + 1) + car), voice.carrier[i]);
  }
  chip.Write(static_cast<uint8_t>(0xC0 + ch), static_cast<uint8_t>(voice.feedback << 1));
  chip.Write(static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(voice.fnumber & 0xFF));
  chip.Write(static_cast<uint8_t>(0xB0 + ch),
             static_cast<uint8_t>(0x20 | (4 << 2) | (voice.fnumber >> 8)));
}

// Nine FM voices, all keyed on and held, with the chip's modulation paths busy:
// feedback on most modulators, vibrato on three carriers, tremolo on three others, the
// deep LFO depths, and non-sine waveforms on a few operators.
void KeyNineFmVoices(Ym3812& chip) {
  chip.Write(0x01, 0x20);
  chip.Write(0xBD, 0xC0);
  constexpr std::array<uint16_t, 9> kFnumber = {0x16B, 0x181, 0x198, 0x1B0, 0x1CA,
                                                0x1E5, 0x202, 0x220, 0x241};
  for (uint8_t ch = 0; ch < 9; ++ch) {
    const uint8_t lfo = ch % 3 == 0 ? 0x40 : (ch % 3 == 1 ? 0x80 : 0x00);  // VIB / AM
    KeyFmVoice(chip, ch,
               FmVoice{.modulator = {static_cast<uint8_t>(0x20 | (1 + ch % 4)), 0x18, 0xF2, 0x35},
                       .modulator_wave = static_cast<uint8_t>(ch % 4),
                       .carrier = {static_cast<uint8_t>(0x21 | lfo), 0x00, 0xF1, 0x25},
                       .feedback = static_cast<uint8_t>(ch % 8),
                       .fnumber = kFnumber[ch]});
  }
}

// Renders until every write made so far has reached the chip.
void DrainBus(Ym3812& chip) {
  std::array<int16_t, kBlockSamples> buffer{};
  while (chip.pending_write_count() > 0) chip.Generate(buffer.data(), buffer.size());
}

// Renders one block per iteration, after `between_blocks` (a tracker's register writes).
template <typename Writes>
void RenderBlocks(benchmark::State& state, Ym3812& chip, Writes between_blocks) {
  std::array<int16_t, kBlockSamples> buffer{};
  chip.Generate(buffer.data(), buffer.size());  // the setup writes reach the chip
  for (auto _ : state) {
    between_blocks();
    chip.Generate(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

// The silent cases measure nothing if a voice still sounds.
bool IsSilent(Ym3812& chip) {
  std::array<int16_t, kBlockSamples> buffer{};
  chip.Generate(buffer.data(), buffer.size());
  return std::all_of(buffer.begin(), buffer.end(), [](int16_t s) { return s == 0; });
}

void ReportRate(benchmark::State& state) {
  const double samples = static_cast<double>(state.iterations()) * kBlockSamples;
  state.SetItemsProcessed(static_cast<int64_t>(samples));
  state.counters["realtime_factor"] =
      benchmark::Counter(samples / kSampleRateHz, benchmark::Counter::kIsRate);
}

// The chip as the idle tracker runs it: reset by register writes, the fastest release
// rate set on every operator, nothing keyed.
void BM_SilentChip(benchmark::State& state) {
  Ym3812 chip;
  for (int reg = 0x00; reg <= 0xFF; ++reg) chip.Write(static_cast<uint8_t>(reg), 0);
  for (int reg = 0x80; reg <= 0x95; ++reg) chip.Write(static_cast<uint8_t>(reg), 0xFF);
  DrainBus(chip);
  if (!IsSilent(chip)) state.SkipWithError("the chip is not silent");
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_SilentChip);

// Keys every channel off but `sounding` (none for -1), with the fastest release, and
// renders until they have fallen silent: a light song, whose other voices have ended
// long ago.
void ReleaseAllBut(Ym3812& chip, int sounding) {
  std::array<int16_t, kBlockSamples> buffer{};
  for (uint8_t ch = 0; ch < 9; ++ch) {
    if (ch == sounding) continue;
    for (uint8_t op : {kModulatorOffset[ch], static_cast<uint8_t>(kModulatorOffset[ch] + 3)}) {
      chip.Write(static_cast<uint8_t>(0x80 + op), 0x3F);
    }
    chip.Write(static_cast<uint8_t>(0xB0 + ch), 0x10);
  }
  for (int i = 0; i < 20; ++i) chip.Generate(buffer.data(), buffer.size());
}

// Silence after the nine voices have played and been released: feedback, vibrato and
// the LFO depths still set, so the silent operators' output history and the vibrato's
// changing increments are kept up through the silence.
void BM_SilentAfterNotes(benchmark::State& state) {
  Ym3812 chip;
  KeyNineFmVoices(chip);
  std::array<int16_t, kBlockSamples> buffer{};
  for (int i = 0; i < 20; ++i) chip.Generate(buffer.data(), buffer.size());
  ReleaseAllBut(chip, -1);
  if (!IsSilent(chip)) state.SkipWithError("the chip is not silent");
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_SilentAfterNotes);

void BM_NineFmChannels(benchmark::State& state) {
  Ym3812 chip;
  KeyNineFmVoices(chip);
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_NineFmChannels);

// One FM voice held (channel 4: feedback 4, tremolo on the carrier), the other eight
// keyed off long ago.
void BM_OneVoice(benchmark::State& state) {
  Ym3812 chip;
  KeyNineFmVoices(chip);
  ReleaseAllBut(chip, 4);
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_OneVoice);

// Four FM voices with vibrato and tremolo on both operators at the deep depths, the
// other five never keyed.
void BM_VibratoTremolo(benchmark::State& state) {
  Ym3812 chip;
  chip.Write(0x01, 0x20);
  chip.Write(0xBD, 0xC0);
  constexpr std::array<uint8_t, 4> kChannels = {1, 3, 5, 7};
  constexpr std::array<uint16_t, 4> kFnumber = {0x181, 0x1B0, 0x1E5, 0x220};
  for (size_t i = 0; i < kChannels.size(); ++i) {
    KeyFmVoice(chip, kChannels[i],
               FmVoice{.modulator = {static_cast<uint8_t>(0xE0 | (1 + i)), 0x1C, 0xF3, 0x35},
                       .modulator_wave = 0,
                       .carrier = {0xE1, 0x00, 0xF2, 0x25},
                       .feedback = static_cast<uint8_t>(2 + i),
                       .fnumber = kFnumber[i]});
  }
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_VibratoTremolo);

// Rhythm mode with the drums alone: bass drum, snare and hi-hat struck in turn, the
// melodic channels never keyed.
void BM_PercussionOnly(benchmark::State& state) {
  Ym3812 chip;
  chip.Write(0x01, 0x20);
  for (int op : {0x10, 0x13, 0x11, 0x14, 0x12, 0x15}) {
    chip.Write(static_cast<uint8_t>(0x20 + op), 0x01);
    chip.Write(static_cast<uint8_t>(0x40 + op), 0x04);
    chip.Write(static_cast<uint8_t>(0x60 + op), 0xF6);
    chip.Write(static_cast<uint8_t>(0x80 + op), 0x46);
  }
  chip.Write(0xC6, 0x08);
  chip.Write(0xA6, 0x50);
  chip.Write(0xB6, 0x09);
  chip.Write(0xA7, 0x80);
  chip.Write(0xB7, 0x0D);
  chip.Write(0xA8, 0x20);
  chip.Write(0xB8, 0x0E);
  chip.Write(0xBD, 0x20);
  constexpr std::array<uint8_t, 4> kHits = {0x10, 0x01, 0x08, 0x01};  // BD, HH, SD, HH
  size_t hit = 0;
  RenderBlocks(state, chip, [&] {
    chip.Write(0xBD, 0x20);
    chip.Write(0xBD, static_cast<uint8_t>(0x20 | kHits[hit++ % kHits.size()]));
  });
  ReportRate(state);
}
BENCHMARK(BM_PercussionOnly);

// Streams a careless or hostile program may write: a register write every other sample
// beside one held voice, each benchmark on the skipping path (argument 0) and on the
// path that renders every sample in full (argument 1). The first must not be the slower.
template <typename Write>
void RenderWithWriteEveryOtherSample(benchmark::State& state, Ym3812& chip, Write write) {
  std::array<int16_t, kBlockSamples> buffer{};
  uint32_t n = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kBlockSamples; i += 2) {
      write(n++);
      chip.Generate(buffer.data() + i, 2);
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  ReportRate(state);
}

// Writes to addresses no register answers, or only the die's decoder.
void BM_UnusedAddressWrites(benchmark::State& state) {
  Ym3812 chip(ChipOptions{.always_per_sample = state.range(0) != 0});
  KeyNineFmVoices(chip);
  ReleaseAllBut(chip, 4);
  constexpr std::array<uint8_t, 8> kUnused = {0x00, 0x06, 0x1F, 0x36, 0xAC, 0xBC, 0xD5, 0xF9};
  RenderWithWriteEveryOtherSample(state, chip, [&](uint32_t n) {
    chip.Write(kUnused[n % kUnused.size()], static_cast<uint8_t>(n));
  });
}
BENCHMARK(BM_UnusedAddressWrites)->Arg(0)->Arg(1);

// Timer 1 started and stopped in turn, with CSM on: every start keys every operator.
void BM_TimerStartStop(benchmark::State& state) {
  Ym3812 chip(ChipOptions{.always_per_sample = state.range(0) != 0});
  KeyNineFmVoices(chip);
  ReleaseAllBut(chip, 4);
  chip.Write(0x02, 0xF0);
  chip.Write(0x08, 0x80);
  RenderWithWriteEveryOtherSample(
      state, chip, [&](uint32_t n) { chip.Write(0x04, static_cast<uint8_t>(n & 1)); });
}
BENCHMARK(BM_TimerStartStop)->Arg(0)->Arg(1);

// CSM switched on and off in turn while timer 1 overflows every tick.
void BM_CsmToggles(benchmark::State& state) {
  Ym3812 chip(ChipOptions{.always_per_sample = state.range(0) != 0});
  KeyNineFmVoices(chip);
  ReleaseAllBut(chip, 4);
  chip.Write(0x02, 0xFF);
  chip.Write(0x04, 0x01);
  RenderWithWriteEveryOtherSample(
      state, chip, [&](uint32_t n) { chip.Write(0x08, static_cast<uint8_t>((n & 1) << 7)); });
}
BENCHMARK(BM_CsmToggles)->Arg(0)->Arg(1);

// Six FM voices and the five rhythm voices (hi-hat, snare and cymbal read the noise and
// the derived phases every sample).
void BM_RhythmMode(benchmark::State& state) {
  Ym3812 chip;
  KeyNineFmVoices(chip);
  for (int op = 0x10; op <= 0x15; ++op) {
    chip.Write(static_cast<uint8_t>(0x80 + op), 0x30);  // held, slow release
  }
  chip.Write(0xBD, 0xFF);
  RenderBlocks(state, chip, [] {});
  ReportRate(state);
}
BENCHMARK(BM_RhythmMode);

// A tracker's load on the bus: every block of 1024 samples (about 50 rows a second) a
// row's worth of writes: a key-off and a new note on each of the nine channels.
void BM_NineFmChannelsWithNotes(benchmark::State& state) {
  Ym3812 chip;
  KeyNineFmVoices(chip);
  uint8_t note = 0;
  RenderBlocks(state, chip, [&] {
    for (uint8_t ch = 0; ch < 9; ++ch) {
      chip.Write(static_cast<uint8_t>(0xB0 + ch), 0x10);
      chip.Write(static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(0x60 + note + ch * 8));
      chip.Write(static_cast<uint8_t>(0xB0 + ch), 0x31);
    }
    note = static_cast<uint8_t>((note + 5) & 0x3F);
  });
  ReportRate(state);
}
BENCHMARK(BM_NineFmChannelsWithNotes);

}  // namespace
