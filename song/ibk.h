#pragma once
// IBK banks: 128 Sound Blaster instruments in one file of 3204 bytes.
//
// | offset         | bytes | content                                                 |
// |----------------|-------|---------------------------------------------------------|
// | 0              | 4     | signature "IBK" and 0x1A                                |
// | 4 + 16 i       | 16    | the register block of instrument i (0-127), as an SBI's |
// | 2052 + 9 i     | 9     | its name: 8 characters and a zero byte                  |
//
// The block holds the registers in the SBI order and the fine tune in its last byte,
// as an SBI file does (song/sbi.h). Bytes past 3204 are not read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/instrument_file.h"

namespace wavelorn::song {

inline constexpr std::string_view kIbkSignature("IBK\x1A", 4);
inline constexpr size_t kIbkFileBytes = 3204;
inline constexpr size_t kIbkInstruments = 128;
inline constexpr size_t kIbkNameCharacters = 8;

std::optional<InstrumentFile> ReadIbk(std::span<const uint8_t> file, std::string& error);

struct NamedSound {
  Instrument sound{};
  std::string name;
};
// The bank of up to 128 sounds, the first in slot 0; slots after them are empty. A name
// longer than 8 characters is cut.
std::vector<uint8_t> IbkFileImage(std::span<const NamedSound> sounds);

}  // namespace wavelorn::song
