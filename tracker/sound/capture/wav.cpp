/*
 * Builds a 16-bit mono PCM WAV file in memory. The header is computed from the frame count and
 * rate alone, so it can be made before the samples exist, and the samples are appended after it as
 * byte pairs.
 */
#include "tracker/sound/capture/wav.h"

#include "tracker/sound/capture/byte_sink.h"

namespace wavelorn::sound {

std::vector<uint8_t> WavHeader(uint64_t frames, int rate_hz) {
  constexpr uint16_t kChannels = 1;
  constexpr uint16_t kBitsPerSample = 16;
  // The cast keeps 32 bits, so the limit on frames matters here. 1000 frames give 2000 data bytes
  // and a RIFF size of 2036.
  const auto data_bytes = static_cast<uint32_t>(frames * sizeof(int16_t));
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
  return out.bytes();
}

void AppendWavSamples(std::span<const int16_t> samples, std::vector<uint8_t>& bytes) {
  // Room first, then a plain loop over it: a render writes every sample through here.
  const size_t start = bytes.size();
  bytes.resize(start + 2 * samples.size());
  uint8_t* out = bytes.data() + start;
  for (int16_t sample : samples) {
    // Unsigned, so the bytes are the plain bit pattern: -2 becomes 0xFFFE and is stored as FE FF.
    const auto word = static_cast<uint16_t>(sample);
    *out++ = static_cast<uint8_t>(word);
    *out++ = static_cast<uint8_t>(word >> 8);
  }
}

std::vector<uint8_t> MakeWav(std::span<const int16_t> samples, int rate_hz) {
  std::vector<uint8_t> file = WavHeader(samples.size(), rate_hz);
  AppendWavSamples(samples, file);
  return file;
}

}  // namespace wavelorn::sound
