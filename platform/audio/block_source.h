#pragma once
// What a sound device's callback plays, one block at a time, on the device's thread.

#include <cstddef>
#include <cstdint>

namespace wavelorn::platform::audio {

class BlockSource {
 public:
  virtual ~BlockSource() = default;
  // Fills `out` with the next `frames` mono samples, for a device that asked for them at
  // steady-clock time steady_ns. Must not wait or allocate.
  virtual void Render(int16_t* out, size_t frames, int64_t steady_ns) = 0;
};

}  // namespace wavelorn::platform::audio
