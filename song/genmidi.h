#pragma once
// OP2 banks, the "GENMIDI" instrument set many DOS games play General MIDI with: 175
// instruments, 128 melodic in General MIDI order, then 47 drums for MIDI keys 35-81.
//
// | offset      | bytes | content                                |
// |-------------|-------|----------------------------------------|
// | 0           | 8     | signature "#OPL_II#"                   |
// | 8 + 36 i    | 36    | instrument i (0-174), below            |
// | 6308 + 32 i | 32    | its name, zero-padded                  |
//
// An instrument: uint16 LE flags (bit 0 fixed pitch, bit 2 two voices), the second
// voice's fine tune, the fixed note (a MIDI note), then two voices of 16 bytes:
//
// | byte | content                               |
// |------|---------------------------------------|
// | 0-3  | modulator 0x20, 0x60, 0x80, 0xE0      |
// | 4, 5 | modulator KSL (bits 6-7), TL (0-5)    |
// | 6    | 0xC0, feedback and connection         |
// | 7-10 | carrier 0x20, 0x60, 0x80, 0xE0        |
// | 11,12| carrier KSL (bits 6-7), TL (0-5)      |
// | 13   | unused                                |
// | 14-15| int16 LE note offset, semitones       |
//
// Bytes past 11908 are not read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "song/instrument_file.h"

namespace wavelorn::song {

inline constexpr std::string_view kOp2Signature = "#OPL_II#";
inline constexpr size_t kOp2FileBytes = 11908;
inline constexpr size_t kOp2Instruments = 175;

std::optional<InstrumentFile> ReadOp2(std::span<const uint8_t> file, std::string& error);

}  // namespace wavelorn::song
