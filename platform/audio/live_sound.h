#pragma once
// The tracker's live sound: an OPL port that feeds our YM3812 emulator, played through
// the sound card, and the clock of that sound stream for the playback engine. Without a
// sound device the same port and clock run on the steady clock and the writes go
// nowhere; startup_warning() then says why, for main to print once the screen is
// restored.
//
//   auto sound = OpenLiveSound({.waveforms_always_enabled = option, .latency_s = 0.030});
//   platform.opl = &sound->port();
//   platform.clock = &sound->clock();
//   ... the tracker runs, then restores the screen ...
//   const std::optional<std::string> warning = sound->startup_warning();
//   sound->Shutdown();  // closes the device, keeping the object
//   if (warning) std::cerr << *warning << '\n';
//   if (auto late = LateSoundNote(sound->late_writes(), sound->timing().latency_s))
//     std::cerr << *late << '\n';

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/stream_timing.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace wavelorn::platform::audio {

// The latency the user may ask for, in whole milliseconds (--audio-latency).
inline constexpr int kDefaultAudioLatencyMs = 20;
inline constexpr int kShortestAudioLatencyMs = 10;
inline constexpr int kLongestAudioLatencyMs = 250;

// The latency in `text` ("35"), or nothing unless it is a whole number of milliseconds
// from kShortestAudioLatencyMs to kLongestAudioLatencyMs.
std::optional<int> ParseAudioLatencyMs(std::string_view text);
// What to tell the user about a bad value, naming where it came from
// ("--audio-latency", or the environment variable).
std::string AudioLatencyError(std::string_view where, std::string_view text);

// For the user once the screen is restored, when writes reached the chip late: how
// often, and the latency to try instead. Nothing when none did.
std::optional<std::string> LateSoundNote(uint64_t late_writes, double latency_s);

struct LiveSoundOptions {
  // Passed to the chip: waveform selects work without the enable bit of register 0x01.
  bool waveforms_always_enabled = false;
  int device_rate_hz = 48000;
  // From a timer tick to the first samples of the writes made on it leaving the audio
  // callback; the sound card plays them after its own buffer. At least what the device
  // buffers need.
  double latency_s = kDefaultAudioLatencyMs / 1000.0;
  // Frames per device buffer; 0 asks for the largest the latency leaves room for, so a
  // longer latency also lets a slow machine's audio thread be kept waiting longer.
  int buffer_frames = 0;
};

class LiveSound {
 public:
  virtual ~LiveSound() = default;
  virtual OplPort& port() = 0;
  virtual Clock& clock() = 0;
  // Set when there is no sound: the message to show the user.
  virtual const std::optional<std::string>& startup_warning() const = 0;
  // How writes are placed in the stream, for the device that was opened.
  virtual const StreamTiming& timing() const = 0;
  // Register writes that reached the chip after the sample they were due before.
  virtual uint64_t late_writes() const = 0;
  // Closes the sound device now; port and clock go on working, silently. The
  // destructor does it too.
  virtual void Shutdown() = 0;

  // For a real chip played beside the emulator. The emulator still takes every write
  // but is heard only while this is set (the default); any thread may change it.
  virtual void SetChipHeard(bool heard) = 0;
  // Seconds from the port's last write to its sound: the same moment for a real chip.
  virtual double last_write_delay_s() const = 0;
};

std::unique_ptr<LiveSound> OpenLiveSound(const LiveSoundOptions& options);

}  // namespace wavelorn::platform::audio
