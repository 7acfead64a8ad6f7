#pragma once
// A run's chip register writes with the chip sample at which each reached the bus, and
// the files other players read made from it.

#include <cstdint>
#include <string>
#include <vector>

namespace wavelorn::sound {

struct TimedWrite {
  uint64_t chip_sample = 0;  // at the chip's own rate, 3579545 / 72 Hz
  uint8_t reg = 0;
  uint8_t value = 0;
};

struct RegisterLog {
  std::vector<TimedWrite> writes;
  uint64_t total_chip_samples = 0;  // length of the run
  // Where a player should jump back to when the song repeats; none when it ends.
  bool has_loop = false;
  uint64_t loop_chip_sample = 0;
  size_t loop_write_index = 0;  // first write at or after the loop point
};

// VGM 1.51 for a YM3812 at 3579545 Hz, with the title in its tag.
std::vector<uint8_t> MakeVgm(const RegisterLog& log, const std::string& title_utf8);
// A DOSBox raw OPL capture, version 2.0, for one OPL2.
std::vector<uint8_t> MakeDro(const RegisterLog& log);

}  // namespace wavelorn::sound
