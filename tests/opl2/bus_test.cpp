// Writes as the PC bus delivers them, and the status register.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "platform/opl2/ym3812.h"
#include "tests/opl2/chip_helpers.h"
#include "tests/opl2/signal.h"

namespace wavelorn::opl2::testing {
namespace {

// One index and data write take at least 12 + 84 master clocks on the bus.
constexpr double kSamplesPerWrite = 96.0 / kClocksPerSample;

// An FM note on channel 3 with instant attack and fast release: a retrigger restarts
// both phases at zero, so the note starts again sample for sample as it first did.
void SetUpFmNote(Ym3812& chip) {
  WriteOperator(chip, kModulatorOffset[3], OperatorRegs{.reg20 = 0x22, .reg40 = 0x10});
  WriteOperator(chip, CarrierOffset(3), OperatorRegs{});
  chip.Write(0xC3, 0x00);
  DrainBus(chip);
}

// Regression guard: writes applied all at once would see the key go off and on in the
// same sample, and the chip would not restart the note.
TEST(BusQueue, KeyOffFollowedAtOnceByKeyOnRetriggers) {
  Ym3812 chip;
  SetUpFmNote(chip);
  KeyOn(chip, 3, 0x244, 4);
  const auto first = Render(chip, 1500);

  KeyOff(chip, 3, 0x244, 4);
  chip.Write(0xB3, 0x32);  // key on again, at once
  const auto again = Render(chip, 1500);

  // Both times the first write lands in the first rendered sample and the key-on
  // ceil(96 / 72) = 2 samples later; the note sounds from the sample after that.
  constexpr size_t kFirstSound = 3;
  const auto fresh = std::span(first).subspan(kFirstSound, 400);
  const auto restarted = std::span(again).subspan(kFirstSound, 400);
  EXPECT_TRUE(std::equal(fresh.begin(), fresh.end(), restarted.begin()));
  // Without the restart the phase would simply have run on.
  const auto ran_on = std::span(first).subspan(1500 - 400, 400);
  EXPECT_FALSE(std::equal(ran_on.begin(), ran_on.end(), restarted.begin()));
}

// A chip reset by register writes, as a player makes it: 569 writes issued at one
// instant in the middle of a sounding note. The first keys the note off, the last one
// keys a new note on; they must reach the chip spread over 569 x 96 clocks (15 ms).
TEST(BusQueue, ABurstOfWritesTakesEmulatedTime) {
  Ym3812 chip;
  SetUpFmNote(chip);
  KeyOn(chip, 3, 0x244, 4);
  Render(chip, 2000);

  constexpr int kBurst = 569;
  KeyOff(chip, 3, 0x244, 4);
  for (int i = 0; i < kBurst - 2; ++i) {
    // Levels of channel 0's operators, which are not sounding: real traffic that changes
    // nothing heard.
    chip.Write(static_cast<uint8_t>(i % 2 ? 0x40 : 0x43), static_cast<uint8_t>(i & 0x3F));
  }
  chip.Write(0xB3, 0x31);  // a new note (F-number 0x144) on channel 3
  EXPECT_EQ(chip.pending_write_count(), static_cast<size_t>(kBurst));

  const auto out = Render(chip, 1200);
  const double last_write_at = (kBurst - 1) * kSamplesPerWrite;  // 757.3 samples in
  size_t first_new_sound = 0;
  for (size_t i = 200; i < out.size(); ++i) {  // the old note has released by then
    if (out[i] != 0) {
      first_new_sound = i;
      break;
    }
  }
  ASSERT_GT(first_new_sound, 0u);
  EXPECT_GE(static_cast<double>(first_new_sound), last_write_at);
  EXPECT_LE(static_cast<double>(first_new_sound), last_write_at + 3.0);
  EXPECT_EQ(chip.pending_write_count(), 0u);
}

TEST(BusQueue, WritesLeaveTheQueueAtTheBusRate) {
  Ym3812 chip;
  for (int i = 0; i < 300; ++i) chip.Write(0x40, static_cast<uint8_t>(i & 0x3F));
  Render(chip, 150);
  // Write k reaches the chip before sample ceil(k x 96 / 72): writes 0..111 are in.
  EXPECT_EQ(chip.pending_write_count(), 300u - 112u);
}

// Status: timer flags in bits 7-5 and the YM3812's idle low bits 0x06. The sequence is
// the AdLib presence check a program runs.
TEST(Status, AdlibDetectionSequence) {
  Ym3812 chip;
  EXPECT_EQ(chip.ReadStatus(), 0x06);
  chip.Write(0x04, 0x60);  // mask both timers
  chip.Write(0x04, 0x80);  // reset the flags
  DrainBus(chip);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
  chip.Write(0x02, 0xFF);  // timer 1: one tick (80 us) to overflow
  chip.Write(0x04, 0x21);  // start timer 1, mask timer 2
  DrainBus(chip);
  Render(chip, 5);  // at least 80 us
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0xC0);
  chip.Write(0x04, 0x60);
  chip.Write(0x04, 0x80);
  DrainBus(chip);
  EXPECT_EQ(chip.ReadStatus() & 0xE0, 0x00);
}

struct TimerCase {
  uint8_t preset_register;
  uint8_t preset;
  uint8_t start;  // register 0x04
  uint8_t flag;   // status bit
  int samples_per_tick;
};
void PrintTo(const TimerCase& c, std::ostream* os) {
  *os << "preset " << int{c.preset} << " in register " << int{c.preset_register} << ", "
      << c.samples_per_tick << " samples a tick";
}

class TimerPeriod : public ::testing::TestWithParam<TimerCase> {};

// A timer overflows after (256 - preset) ticks. Ticks follow the chip's shared sample
// counter, and a start counts from the sample after it, so the first tick comes one to
// a whole tick's samples after the start, and the first period is short by less than a
// tick.
TEST_P(TimerPeriod, FlagAfterItsTicks) {
  const TimerCase& c = GetParam();
  Ym3812 chip;
  chip.Write(c.preset_register, c.preset);
  DrainBus(chip);
  chip.Write(0x04, c.start);
  const int period = (256 - c.preset) * c.samples_per_tick;
  Render(chip, static_cast<size_t>(period - c.samples_per_tick + 1));
  EXPECT_EQ(chip.ReadStatus() & c.flag, 0);
  Render(chip, static_cast<size_t>(c.samples_per_tick));
  EXPECT_EQ(chip.ReadStatus() & (0x80 | c.flag), 0x80 | c.flag);
}

INSTANTIATE_TEST_SUITE_P(BothTimers, TimerPeriod,
                         ::testing::Values(TimerCase{0x02, 0x80, 0x01, 0x40, 4},
                                           TimerCase{0x03, 0xF0, 0x02, 0x20, 16}),
                         [](const auto& test_case) {
                           return test_case.param.preset_register == 0x02 ? "timer_1" : "timer_2";
                         });

TEST(Status, MaskedTimerKeepsItsFlagClear) {
  Ym3812 chip;
  chip.Write(0x02, 0xFF);
  chip.Write(0x04, 0x41);  // start timer 1 with its mask set
  DrainBus(chip);
  Render(chip, 100);
  EXPECT_EQ(chip.ReadStatus(), 0x06);
}

// The first sample from `from` on that is not 0, or the size.
size_t FirstSound(const std::vector<int16_t>& samples, size_t from) {
  const auto it = std::find_if(samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end(),
                               [](int16_t s) { return s != 0; });
  return static_cast<size_t>(it - samples.begin());
}

// CSM mode: a start of timer 1 with CSM on, and then every overflow, keys every channel
// on for one sample, so a channel whose key is off starts a note in the sample of the
// start and again each period (here 256 ticks, 1024 samples, the first short by less
// than a tick) and lets it ring out at its release rate. Timer 2 keys nothing, and
// neither does a start with CSM off.
TEST(CsmMode, TimerOneStartAndOverflowsKeyTheChannelsOn) {
  struct Case {
    const char* name;
    uint8_t csm;    // register 0x08
    uint8_t start;  // register 0x04
    bool keys;
  };
  const Case cases[] = {{"timer 1, CSM on", 0x80, 0x01, true},
                        {"timer 2, CSM on", 0x80, 0x02, false},
                        {"timer 1, CSM off", 0x00, 0x01, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ym3812 chip;
    SetUpCarrierAlone(chip, 3, OperatorRegs{.reg80 = 0x0C});  // instant attack, fast release
    chip.Write(0xA3, 0x44);
    chip.Write(0xB3, 0x12);  // F-number 0x244, block 4, key off
    chip.Write(0x08, c.csm);
    chip.Write(0x02, 0x00);
    chip.Write(0x03, 0xC0);
    DrainBus(chip);
    chip.Write(0x04, c.start);  // lands on the first sample rendered
    const auto out = Render(chip, 2200);
    if (!c.keys) {
      EXPECT_EQ(FirstSound(out, 0), out.size());
      continue;
    }
    // Keyed in the sample of the start, heard from the next one on.
    EXPECT_EQ(FirstSound(out, 0), 1u);
    EXPECT_GT(PeakMagnitude(std::span(out).subspan(0, 100)), 2000);
    // Silent again well before the first overflow, which keys it 1021 to 1024 samples
    // after the start, and the next one 1024 samples after that.
    const size_t second = FirstSound(out, 900);
    EXPECT_GE(second, 1022u);
    EXPECT_LE(second, 1025u);
    EXPECT_EQ(FirstSound(out, second + 900), second + 1024);
  }
}

}  // namespace
}  // namespace wavelorn::opl2::testing
