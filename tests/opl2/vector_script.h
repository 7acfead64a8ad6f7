#pragma once
// The die-model test vectors: a register script (one write per line at a sample index)
// and the model's output for it. See vectors/README.md for the format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/opl2/ym3812.h"

namespace wavelorn::opl2::testing {

struct ScriptWrite {
  uint64_t sample = 0;
  uint8_t reg = 0;
  uint8_t value = 0;
};

struct VectorScript {
  uint64_t sample_count = 0;  // from the "# samples N" line
  std::vector<ScriptWrite> writes;
};

// The directory holding the vectors in the source tree.
std::string VectorDirectory();

std::optional<VectorScript> LoadScript(const std::string& path);
std::optional<std::vector<int16_t>> LoadRaw(const std::string& path);

enum class Output { kAccumulator, kDac };

// Replays a script on a fresh chip with these options, each write made just before the
// sample its line names, and returns the output.
std::vector<int16_t> Replay(const VectorScript& script, Output output, ChipOptions options = {});

}  // namespace wavelorn::opl2::testing
