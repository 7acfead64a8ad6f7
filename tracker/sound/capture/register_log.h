#pragma once
// A run's chip register writes with the chip sample at which each reached the bus, and
// the files other players read made from it: whole from a log in memory, or write by
// write as a run goes (the header first, from sizes a counting pass over the same run
// found, then the commands).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tracker/sound/capture/byte_output.h"

namespace wavelorn::sound {

struct TimedWrite {
  uint64_t chip_sample = 0;  // at the chip's own rate, 3579545 / 72 Hz
  uint8_t reg = 0;
  uint8_t value = 0;
};

// Where a player should jump back to when the song repeats.
struct LoopPoint {
  bool has_loop = false;
  uint64_t chip_sample = 0;
  size_t write_index = 0;  // first write at or after the loop point
};

struct RegisterLog {
  std::vector<TimedWrite> writes;
  uint64_t total_chip_samples = 0;  // length of the run
  // None when the run ends rather than repeats.
  bool has_loop = false;
  uint64_t loop_chip_sample = 0;
  size_t loop_write_index = 0;

  LoopPoint loop() const { return {has_loop, loop_chip_sample, loop_write_index}; }
};

// VGM 1.51 for a YM3812 at 3579545 Hz, with the title in its tag.
std::vector<uint8_t> MakeVgm(const RegisterLog& log, const std::string& title_utf8);
// A DOSBox raw OPL capture, version 2.0, for one OPL2.
std::vector<uint8_t> MakeDro(const RegisterLog& log);

// The rate a VGM file counts its samples at.
inline constexpr double kVgmSampleRateHz = 44100.0;

// The command stream of a VGM file: waits, writes, the loop point and the end mark.
class VgmCommands {
 public:
  struct Sizes {
    uint64_t bytes = 0;        // of the commands, end mark included
    uint64_t loop_offset = 0;  // from the first command
    uint64_t loop_vgm_sample = 0;
    uint64_t total_vgm_samples = 0;
    bool operator==(const Sizes&) const = default;
  };
  VgmCommands(ByteOutput& out, const LoopPoint& loop) : out_(out), loop_(loop) {}
  void Write(const TimedWrite& write);
  void End(uint64_t total_chip_samples);
  const Sizes& sizes() const { return sizes_; }

 private:
  void Wait(uint64_t samples);
  void LoopIfHere();
  void Put(std::initializer_list<uint8_t> bytes);

  ByteOutput& out_;
  LoopPoint loop_;
  size_t writes_ = 0;
  uint64_t written_vgm_ = 0;  // samples already waited, in VGM time
  Sizes sizes_;
};

// The header and the tag around the commands: the file is the header, the commands and
// the tag, in that order.
// `notes_utf8` goes in the tag's notes field, which stays empty without it.
std::vector<uint8_t> VgmTag(const std::string& title_utf8, const std::string& notes_utf8 = {});
std::vector<uint8_t> VgmHeader(const VgmCommands::Sizes& sizes, bool has_loop, size_t tag_bytes);

// The delay and write pairs of a DRO file. A register's code is its place in the order
// the run first writes it.
class DroCommands {
 public:
  struct Sizes {
    uint32_t pairs = 0;
    uint64_t total_ms = 0;
    std::vector<uint8_t> table;  // registers by code
    bool operator==(const Sizes&) const = default;
  };
  explicit DroCommands(ByteOutput& out) : out_(out) { code_of_.fill(-1); }
  void Write(const TimedWrite& write);
  void End(uint64_t total_chip_samples);
  const Sizes& sizes() const { return sizes_; }

 private:
  void Delay(uint64_t ms);
  void Pair(uint8_t code, uint8_t value);

  ByteOutput& out_;
  std::array<int, 256> code_of_{};
  uint64_t now_ms_ = 0;
  Sizes sizes_;
};

std::vector<uint8_t> DroHeader(const DroCommands::Sizes& sizes);

}  // namespace wavelorn::sound
