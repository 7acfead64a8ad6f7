#pragma once
// Where a capture file's bytes go as they are made: counted only (to learn the sizes a
// header states before the file is written), kept in memory, or handed on in blocks.

#include <cstdint>
#include <span>
#include <vector>

namespace wavelorn::sound {

class ByteOutput {
 public:
  virtual ~ByteOutput() = default;
  virtual void Put(std::span<const uint8_t> bytes) = 0;
};

class CountingOutput : public ByteOutput {
 public:
  void Put(std::span<const uint8_t> bytes) override { count_ += bytes.size(); }
  uint64_t count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

class MemoryOutput : public ByteOutput {
 public:
  void Put(std::span<const uint8_t> bytes) override {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace wavelorn::sound
