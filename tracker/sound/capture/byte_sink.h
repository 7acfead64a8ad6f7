/*
 * Builds a byte sequence in memory with the low byte of each number first. U8, U16, U32, Fill,
 * PutTextAppend and Append grow it at the end, while the Put calls that take an offset overwrite
 * bytes already there.
 */
#pragma once
// Little-endian byte building for the capture files.

#include <cstdint>
#include <string_view>
#include <vector>

namespace wavelorn::sound {

class ByteSink {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  // 0x12345678 goes out as 78 56 34 12.
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Fill(uint8_t v, size_t count) { bytes_.insert(bytes_.end(), count, v); }
  void PutTextAppend(std::string_view text) {
    for (char ch : text) U8(static_cast<uint8_t>(ch));
  }
  // The range must lie within size() already: indexing neither grows the vector nor checks the
  // offset. PutU16 and PutU32 need the same.
  void PutText(size_t offset, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) bytes_[offset + i] = static_cast<uint8_t>(text[i]);
  }
  void PutU16(size_t offset, uint16_t v) {
    bytes_[offset] = static_cast<uint8_t>(v);
    bytes_[offset + 1] = static_cast<uint8_t>(v >> 8);
  }
  void PutU32(size_t offset, uint32_t v) {
    PutU16(offset, static_cast<uint16_t>(v));
    PutU16(offset + 2, static_cast<uint16_t>(v >> 16));
  }
  void Append(const ByteSink& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
  }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace wavelorn::sound
