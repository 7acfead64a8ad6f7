#pragma once
// The tracker's live sound: an OPL port that feeds our YM3812 emulator, played through
// the sound card, and the clock of that sound stream for the playback engine. Without a
// sound device the same port and clock run on the steady clock and the writes go
// nowhere; startup_warning() then says why, for main to print once the screen is
// restored.
//
//   auto sound = OpenLiveSound({.waveforms_always_enabled = option});
//   platform.opl = &sound->port();
//   platform.clock = &sound->clock();
//   ... the tracker runs, then restores the screen ...
//   const std::optional<std::string> warning = sound->startup_warning();
//   sound.reset();  // closes the device; Shutdown() does it while keeping the object
//   if (warning) std::cerr << *warning << '\n';

#include <memory>
#include <optional>
#include <string>

#include "platform/audio/stream_timing.h"
#include "platform/clock.h"
#include "platform/opl_port.h"

namespace wavelorn::platform::audio {

struct LiveSoundOptions {
  // Passed to the chip: waveform selects work without the enable bit of register 0x01.
  bool waveforms_always_enabled = false;
  int device_rate_hz = 48000;
  // Short device buffers keep the latency low; the callback's work is small.
  int buffer_frames = 256;
  // From a timer tick to the sound of the row written on it.
  double latency_s = 0.022;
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
  // Closes the sound device now; port and clock go on working, silently. The
  // destructor does it too.
  virtual void Shutdown() = 0;
};

std::unique_ptr<LiveSound> OpenLiveSound(const LiveSoundOptions& options);

}  // namespace wavelorn::platform::audio
