#include "tracker/sound/capture/wav.h"

#include "tracker/sound/capture/byte_sink.h"

namespace wavelorn::sound {

std::vector<uint8_t> MakeWav(std::span<const int16_t> samples, int rate_hz) {
  constexpr uint16_t kChannels = 1;
  constexpr uint16_t kBitsPerSample = 16;
  const auto data_bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  ByteSink out;
  out.PutTextAppend("RIFF");
  out.U32(36 + data_bytes);
  out.PutTextAppend("WAVE");
  out.PutTextAppend("fmt ");
  out.U32(16);
  out.U16(1);  // PCM
  out.U16(kChannels);
  out.U32(static_cast<uint32_t>(rate_hz));
  out.U32(static_cast<uint32_t>(rate_hz) * kChannels * kBitsPerSample / 8);
  out.U16(kChannels * kBitsPerSample / 8);
  out.U16(kBitsPerSample);
  out.PutTextAppend("data");
  out.U32(data_bytes);
  for (int16_t sample : samples) out.U16(static_cast<uint16_t>(sample));
  return out.bytes();
}

}  // namespace wavelorn::sound
