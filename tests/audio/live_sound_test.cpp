/*
 * Runs the assembled live sound with SDL's dummy driver and again with no usable device, then
 * checks the helpers that parse the latency option and word its messages. The tests that open a
 * sound pick the driver through an environment variable, which outlasts the test, so each sets its
 * own before opening. Progress is measured on the sound's own clock, a time of day, and
 * differences therefore go through `SecondsSince`.
 */
#include "platform/audio/live_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace wavelorn::platform::audio {
namespace {

// Seconds the time of day moved on from `from`, across midnight too.
double SecondsSince(double from_s, double to_s) {
  // A later reading that is smaller means midnight has passed: from 10 s before midnight to 5 s
  // after it gives 15. This holds only for spans shorter than a day.
  return to_s >= from_s ? to_s - from_s : to_s + kSecondsPerDay - from_s;
}

// The whole live sound on SDL's dummy driver, which plays into nothing but runs its
// callback thread like a sound card.
TEST(LiveSound, PlaysOnARealSdlDeviceAndShutsDownCleanly) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto sound = OpenLiveSound({});
  // A warning here means the machine offers no audio even through the dummy driver, so the test is
  // skipped instead of failed.
  if (sound->startup_warning())
    GTEST_SKIP() << "SDL has no audio here: " << *sound->startup_warning();

  Clock& clock = sound->clock();
  const double start_s = clock.PreciseTimeOfDaySeconds();
  sound->port().WriteRegister(0xA0, 0x44);
  sound->port().WriteRegister(0xB0, 0x36);
  // Wait until the stream has played a tenth of a second (its callback runs), writing
  // notes all the while.
  double previous_s = start_s;
  // Ends as soon as 0.1 s has passed on the stream's clock. The 500 rounds of at least 10 ms are a
  // limit, so a clock that stands still fails the check below instead of hanging the test.
  for (int wait = 0; wait < 500 && SecondsSince(start_s, previous_s) < 0.1; ++wait) {
    for (int channel = 0; channel < 9; ++channel) {
      sound->port().WriteRegister(static_cast<uint8_t>(0xA0 + channel), 0x44);
      // 0x36 and 0x16 differ only in 0x20, the key-on bit, so all nine channels are keyed on in
      // odd rounds and off in even ones.
      sound->port().WriteRegister(static_cast<uint8_t>(0xB0 + channel), wait % 2 ? 0x36 : 0x16);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const double now_s = clock.PreciseTimeOfDaySeconds();
    // The clock must not run backwards. Spans from the start are compared, not raw times, which
    // would drop at midnight.
    ASSERT_GE(SecondsSince(start_s, now_s), SecondsSince(start_s, previous_s));
    previous_s = now_s;
  }
  EXPECT_GE(SecondsSince(start_s, previous_s), 0.1) << "the device's callback never ran";
  EXPECT_DOUBLE_EQ(sound->timing().latency_s, kDefaultAudioLatencyMs / 1000.0);
  EXPECT_EQ(sound->late_writes(), 0u);

  sound->Shutdown();
  // The tracker may still be on its way out: port and clock keep working.
  sound->port().WriteRegister(0xB0, 0x16);
  EXPECT_GE(SecondsSince(start_s, clock.PreciseTimeOfDaySeconds()), 0.1);
  // Destroys the sound after an explicit `Shutdown`, so the two must work in this order.
  sound.reset();
}

TEST(LiveSound, WithoutASoundDeviceRunsSilentlyAndSaysWhy) {
  // SDL knows no driver of this name, so opening fails; the caller still gets a usable object,
  // with the reason in `startup_warning`.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto sound = OpenLiveSound({.waveforms_always_enabled = true});
  ASSERT_TRUE(sound->startup_warning().has_value());
  EXPECT_NE(sound->startup_warning()->find("No sound"), std::string::npos);
  EXPECT_NE(sound->startup_warning()->find("no-such-driver"), std::string::npos)
      << *sound->startup_warning();

  // Nothing plays these writes, so the port has to accept 20000 of them without waiting for room.
  for (int i = 0; i < 20000; ++i) sound->port().WriteRegister(0x40, static_cast<uint8_t>(i));
  EXPECT_EQ(sound->port().ReadStatus(), 0x06);
  const double before_s = sound->clock().PreciseTimeOfDaySeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(SecondsSince(before_s, sound->clock().PreciseTimeOfDaySeconds()), 0.0);
}

// Both ends of the range are taken and their neighbours 9 and 251 refused. The text must be a
// number from first to last character, and the last case is too large for a 32-bit int.
TEST(AudioLatencyOption, TakesWholeMillisecondsWithinTheRange) {
  const struct {
    const char* text;
    std::optional<int> ms;
  } cases[] = {{"20", 20},
               {"10", 10},
               {"250", 250},
               {"9", std::nullopt},
               {"251", std::nullopt},
               {"0", std::nullopt},
               {"-20", std::nullopt},
               {"", std::nullopt},
               {"20ms", std::nullopt},
               {"2.5", std::nullopt},
               {" 20", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ParseAudioLatencyMs(c.text), c.ms) << '"' << c.text << '"';
}

TEST(LiveSound, SaysAtTheEndWhenTheSoundFellBehindAndWhatToTry) {
  EXPECT_EQ(LateSoundNote(0, 0.020), std::nullopt);
  EXPECT_EQ(LateSoundNote(12, 0.020),
            "The sound fell behind: 12 register writes reached the chip later than their time; "
            "--audio-latency 40 (now 20) gives this machine more room.");
  // 250 ms is the top of the range, so the note ends without suggesting a longer latency, as it
  // does at 20 ms.
  EXPECT_EQ(LateSoundNote(3, 0.250),
            "The sound fell behind: 3 register writes reached the chip later than their time.");
}

TEST(AudioLatencyOption, TheMessageSaysWhatIsWantedAndWhatCame) {
  EXPECT_EQ(AudioLatencyError("--audio-latency", "fast"),
            "--audio-latency wants the sound's latency in milliseconds, a whole number from 10 to "
            "250 (the default is 20); \"fast\" is not one");
  EXPECT_NE(AudioLatencyError("WAVELORN_AUDIO_LATENCY_MS", "").find("none was given"),
            std::string::npos);
}

}  // namespace
}  // namespace wavelorn::platform::audio
