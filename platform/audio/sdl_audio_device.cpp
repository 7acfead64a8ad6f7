#include "platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/audio/block_source.h"
#include "platform/audio/stream_clock.h"

namespace wavelorn::platform::audio {

namespace {

// Sends standard error to /dev/null for as long as it lives. The sound libraries that
// SDL tries in turn (ALSA above all) print their own complaints there when there is no
// sound card; the tracker's screen is up by then, and the reason reaches the user once,
// through SDL_GetError, when the screen has been restored.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

std::variant<std::unique_ptr<SdlAudioDevice>, std::string> SdlAudioDevice::Open(
    const Request& request) {
  const QuietStandardError quiet;
  // SDL counts the subsystem's users, so a window front-end may use SDL beside us.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::string(SDL_GetError());
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
  SDL_AudioSpec wanted{};
  wanted.freq = request.rate_hz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(request.buffer_frames);
  wanted.callback = &SdlAudioDevice::Callback;
  wanted.userdata = device.get();
  SDL_AudioSpec obtained{};
  // Taking the device's own rate, buffer size and channel count keeps SDL from putting
  // a converter of its own in between, which would resample a second time and call us
  // in bursts.
  device->device_id_ =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE |
                              SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device->device_id_ == 0) {
    std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
  }
  device->rate_hz_ = obtained.freq;
  device->buffer_frames_ = obtained.samples;
  device->channels_ = obtained.channels;
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  SDL_CloseAudioDevice(device_id_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Start(BlockSource& source) {
  // The callback is not running while the device is paused, and unpausing takes SDL's
  // device lock, which publishes source_ to the audio thread.
  source_ = &source;
  SDL_PauseAudioDevice(device_id_, 0);
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int length_bytes) {
  const int64_t now_ns = SystemSteadyNanoseconds();
  auto& device = *static_cast<SdlAudioDevice*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const size_t channels = static_cast<size_t>(device.channels_);
  const size_t frames = static_cast<size_t>(length_bytes) / sizeof(int16_t) / channels;
  device.source_->Render(samples, frames, now_ns);
  // Spread the mono samples over the device's channels, from the end backwards so that
  // no sample is overwritten before it is copied.
  if (channels > 1) {
    for (size_t frame = frames; frame-- > 0;) {
      const int16_t sample = samples[frame];
      for (size_t channel = 0; channel < channels; ++channel) {
        samples[frame * channels + channel] = sample;
      }
    }
  }
}

}  // namespace wavelorn::platform::audio
