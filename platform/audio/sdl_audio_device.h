#pragma once
// The sound card, through SDL2: one mono 16-bit stream whose callback runs on SDL's
// audio thread. The only code that talks to SDL's audio.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace wavelorn::platform::audio {

class BlockSource;

class SdlAudioDevice {
 public:
  struct Request {
    int rate_hz = 48000;
    int buffer_frames = 256;
  };
  // Opens the default output device, paused. SDL may choose another rate or buffer
  // size; rate_hz() and buffer_frames() tell what it chose. On failure: SDL's reason.
  static std::variant<std::unique_ptr<SdlAudioDevice>, std::string> Open(const Request& request);
  // Closes the device: once this returns the callback has run for the last time.
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  int rate_hz() const { return rate_hz_; }
  int buffer_frames() const { return buffer_frames_; }

  // Starts the callback, which renders every block with `source` from now on.
  void Start(BlockSource& source);

 private:
  SdlAudioDevice() = default;
  static void Callback(void* self, uint8_t* stream, int length_bytes);

  uint32_t device_id_ = 0;
  int rate_hz_ = 0;
  int buffer_frames_ = 0;
  int channels_ = 1;
  BlockSource* source_ = nullptr;
};

}  // namespace wavelorn::platform::audio
