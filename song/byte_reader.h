#pragma once
// Reads a file image field by field. Bytes past the end read as 0, so no length or
// content of a file can make a reader run off it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace wavelorn::song {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t Byte() {
    const uint8_t value = position_ < bytes_.size() ? bytes_[position_] : 0;
    if (position_ <= bytes_.size()) ++position_;  // past the end it only needs to stay past
    return value;
  }
  void Read(std::span<uint8_t> out) {
    for (uint8_t& value : out) value = Byte();
  }
  int16_t Int16() {
    const uint8_t low = Byte();
    const uint8_t high = Byte();
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  }
  void Skip(size_t count) {
    for (size_t i = 0; i < count && position_ <= bytes_.size(); ++i) ++position_;
  }
  // Whether the next byte lies beyond the end: the file holds no more.
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace wavelorn::song
