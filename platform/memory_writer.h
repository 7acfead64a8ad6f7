#pragma once
// A file writer that keeps the bytes in memory: how the program takes the image of a
// file it would save (the recovery copy's), and how tests and benchmarks see what a save
// writes. It can fail on demand, as a full disk does, from a chosen write on.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/error_number.h"
#include "platform/files.h"

namespace wavelorn::platform {

class MemoryWriter : public FileWriter {
 public:
  ErrorNumber Write(const uint8_t* data, size_t size) override {
    ++writes;
    if (fail_at != 0 && writes >= fail_at) return kDiskFull;
    bytes.insert(bytes.end(), data, data + size);
    return kNoError;
  }
  ErrorNumber Commit() override { return kNoError; }

  std::vector<uint8_t> bytes;
  int writes = 0;   // calls of Write so far, the failed ones included
  int fail_at = 0;  // the first write (counted from 1) to fail; 0 for none
};

}  // namespace wavelorn::platform
