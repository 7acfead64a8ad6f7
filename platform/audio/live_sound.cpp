/*
 * Opens a sound device and ties it to one session object holding the write queue, the stream
 * clock, the register port and the chip's rendering core. Register writes enter through the port,
 * wait in the queue and are taken out by the core, which the device drives once it has been
 * started. If opening the device or building the session around it fails, the same session class
 * is built without device or core, so callers get a working port and clock either way. The
 * remaining functions check the latency setting and word the messages about it.
 */
#include "platform/audio/live_sound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/audio/live_opl_port.h"
#include "platform/audio/sdl_audio_device.h"
#include "platform/audio/stream_clock.h"
#include "platform/audio/stream_core.h"
#include "platform/audio/stream_position.h"
#include "platform/audio/write_queue.h"

namespace wavelorn::platform::audio {

namespace {

// Zero or a negative count means the size is worked out from the rate and latency. The device
// request and the silent session's timing both come through here, so they agree.
int BufferFrames(const LiveSoundOptions& options) {
  return options.buffer_frames > 0
             ? options.buffer_frames
             : DeviceBufferFramesFor(options.device_rate_hz, options.latency_s);
}

std::string NoSoundMessage(const std::string& reason) {
  return "No sound: the sound device could not be opened (" + reason +
         "), so the tracker ran silently.";
}

class SoundSession final : public LiveSound {
 public:
  // With a device, playing; with none, silent, saying why in `warning`.
  SoundSession(const LiveSoundOptions& options, std::unique_ptr<SdlAudioDevice> device,
               std::optional<std::string> warning)
      : timing_(device ? ChooseStreamTiming(device->rate_hz(), device->buffer_frames(),
                                            options.latency_s)
                       : ChooseStreamTiming(options.device_rate_hz, BufferFrames(options),
                                            options.latency_s)),
        warning_(std::move(warning)),
        position_(StreamSnapshot{0, 0, SystemSteadyNanoseconds()}),
        clock_(device ? &position_ : nullptr, timing_.device_rate_hz, LocalTimeOfDaySeconds(),
               SystemSteadyNanoseconds),
        port_(clock_, timing_, device ? &queue_ : nullptr) {
    if (!device) return;
    core_ = std::make_unique<StreamCore>(timing_.device_rate_hz,
                                         opl2::ChipOptions{options.waveforms_always_enabled},
                                         queue_, position_);
    // The core must exist before Start, which hands it to the device. If Start throws, the members
    // are destroyed in reverse order, so the device goes before the core it was given.
    device_ = std::move(device);
    device_->Start(*core_);
  }
  ~SoundSession() override { Shutdown(); }

  OplPort& port() override { return port_; }
  Clock& clock() override { return clock_; }
  const std::optional<std::string>& startup_warning() const override { return warning_; }
  const StreamTiming& timing() const override { return timing_; }
  uint64_t late_writes() const override { return core_ ? core_->late_writes() : 0; }
  void SetChipHeard(bool heard) override {
    if (core_) core_->SetHeard(heard);
  }
  double last_write_delay_s() const override { return port_.last_write_delay_s(); }

  // The device goes first, so that nothing is still rendering when the port and clock let go of
  // the stream. core_ stays, which keeps late_writes() readable afterwards. A second call, such as
  // the destructor's, finds no device and returns.
  void Shutdown() override {
    if (!device_) return;
    device_.reset();
    port_.Disconnect();
    clock_.DetachFromStream();
  }

 private:
  StreamTiming timing_;
  std::optional<std::string> warning_;
  WriteQueue queue_;
  StreamPosition position_;
  StreamClock clock_;
  LiveOplPort port_;
  std::unique_ptr<StreamCore> core_;
  std::unique_ptr<SdlAudioDevice> device_;  // declared last: closed before the rest goes
};

}  // namespace

std::optional<int> ParseAudioLatencyMs(std::string_view text) {
  int ms = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be consumed: "35ms" stops early and " 35" does not parse at all. "-5"
  // parses, but the range test below refuses it.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (ms < kShortestAudioLatencyMs || ms > kLongestAudioLatencyMs) return std::nullopt;
  return ms;
}

std::string AudioLatencyError(std::string_view where, std::string_view text) {
  std::string message(where);
  message += " wants the sound's latency in milliseconds, a whole number from ";
  message += std::to_string(kShortestAudioLatencyMs) + " to " +
             std::to_string(kLongestAudioLatencyMs) + " (the default is " +
             std::to_string(kDefaultAudioLatencyMs) + "); ";
  if (text.empty()) {
    message += "none was given";
  } else {
    message += '"';
    message += text;
    message += "\" is not one";
  }
  return message;
}

std::optional<std::string> LateSoundNote(uint64_t late_writes, double latency_s) {
  if (late_writes == 0) return std::nullopt;
  const int now_ms = static_cast<int>(std::lround(latency_s * 1000));
  // Suggests double the latency, up to the longest allowed: 0.020 s gives 40, 0.2 s gives 250. At
  // 250 already, nothing larger can be offered and the note leaves the advice out.
  const int try_ms = std::min(2 * now_ms, kLongestAudioLatencyMs);
  std::string note = "The sound fell behind: " + std::to_string(late_writes) +
                     " register writes reached the chip later than their time";
  if (try_ms > now_ms) {
    note += "; --audio-latency " + std::to_string(try_ms) + " (now " + std::to_string(now_ms) +
            ") gives this machine more room";
  }
  return note + ".";
}

std::unique_ptr<LiveSound> OpenLiveSound(const LiveSoundOptions& options) {
  auto opened = SdlAudioDevice::Open({options.device_rate_hz, BufferFrames(options)});
  if (auto* reason = std::get_if<std::string>(&opened)) {
    return std::make_unique<SoundSession>(options, nullptr, NoSoundMessage(*reason));
  }
  auto device = std::move(std::get<std::unique_ptr<SdlAudioDevice>>(opened));
  // The device is moved into the session, so a throw while building it also destroys the device
  // before the silent session is made.
  try {
    return std::make_unique<SoundSession>(options, std::move(device), std::nullopt);
  } catch (const std::exception& error) {
    return std::make_unique<SoundSession>(options, nullptr, NoSoundMessage(error.what()));
  }
}

}  // namespace wavelorn::platform::audio
