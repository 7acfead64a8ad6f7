/*
 * Turns a text register script and a raw sample file into memory, then plays the script on a new
 * chip for comparison. Both loaders return nullopt when the file can't be opened. Replay
 * alternates between applying the writes that are due and rendering up to the next one.
 */
#include "tests/opl2/vector_script.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2::testing {

std::string VectorDirectory() { return WAVELORN_OPL2_VECTOR_DIR; }

std::optional<VectorScript> LoadScript(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  VectorScript script;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    if (line[0] == '#') {
      std::string hash, word;
      uint64_t count = 0;
      // Needs a space after the '#'; other '#' lines are skipped as remarks.
      if (fields >> hash >> word >> count && word == "samples") script.sample_count = count;
      continue;
    }
    uint64_t sample = 0;
    unsigned reg = 0, value = 0;
    // The index is decimal, the rest hex: "100 20 BD" puts 0xBD in register 0x20 at sample 100.
    if (!(fields >> std::dec >> sample >> std::hex >> reg >> value) || reg > 0xFF || value > 0xFF) {
      return std::nullopt;
    }
    script.writes.push_back({sample, static_cast<uint8_t>(reg), static_cast<uint8_t>(value)});
  }
  if (script.sample_count == 0) return std::nullopt;
  return script;
}

std::optional<std::vector<int16_t>> LoadRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<int16_t> samples;
  unsigned char bytes[2];
  while (in.read(reinterpret_cast<char*>(bytes), 2)) {
    samples.push_back(static_cast<int16_t>(bytes[0] | (bytes[1] << 8)));  // little-endian
  }
  return samples;
}

std::vector<int16_t> Replay(const VectorScript& script, Output output, ChipOptions options) {
  Ym3812 chip(options);
  std::vector<int16_t> out(script.sample_count);
  size_t next = 0;
  uint64_t done = 0;
  while (done < script.sample_count) {
    // Taking every due write leaves the next one beyond done, so each pass renders at least one
    // sample. Writes at 0 and 100 with 150 samples render 100, then 50.
    while (next < script.writes.size() && script.writes[next].sample <= done) {
      chip.Write(script.writes[next].reg, script.writes[next].value);
      ++next;
    }
    uint64_t until = script.sample_count;
    if (next < script.writes.size()) until = std::min(until, script.writes[next].sample);
    if (output == Output::kDac) {
      chip.Generate(out.data() + done, until - done);
    } else {
      chip.GenerateAccumulator(out.data() + done, until - done);
    }
    done = until;
  }
  return out;
}

}  // namespace wavelorn::opl2::testing
