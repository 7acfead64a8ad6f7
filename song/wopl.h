#pragma once
// OPLI and WOPL files: one OPL3 instrument, and banks of 128.
//
// OPLI, 76 bytes (versions 2 and 3):
// | offset | bytes | content                                    |
// |--------|-------|--------------------------------------------|
// | 0      | 11    | "WOPL3-INST" and a zero byte               |
// | 11     | 2     | version, uint16 LE                         |
// | 13     | 1     | 1 for a percussion instrument              |
// | 14     | 32    | name, zero-padded                          |
// | 46     | 30    | the instrument data (below)                |
//
// WOPL, versions 1-3:
// | offset | bytes | content                                                   |
// |--------|-------|-----------------------------------------------------------|
// | 0      | 11    | "WOPL3-BANK" and a zero byte                              |
// | 11     | 2     | version, uint16 LE                                        |
// | 13     | 2     | melodic banks, uint16 BE                                  |
// | 15     | 2     | percussion banks, uint16 BE                               |
// | 17     | 2     | flags, volume model                                       |
// | 19     | 34 b  | (version 2 on) per bank: a 32-byte name, MIDI LSB and MSB |
// | then   |       | 128 instruments per bank, melodic banks first: a 32-byte  |
// |        |       | name, the 30 bytes of data, and in version 3 the key-on   |
// |        |       | and key-off delays (uint16 BE each): 66 bytes, else 62    |
//
// The 30 bytes of instrument data:
// | offset | bytes | content                                                     |
// |--------|-------|-------------------------------------------------------------|
// | 0, 2   | 2, 2  | int16 BE note offsets of voice 1 and voice 2                |
// | 4      | 1     | velocity offset                                             |
// | 5      | 1     | fine detune of voice 2                                      |
// | 6      | 1     | the note a drum plays at (a MIDI note)                      |
// | 7      | 1     | flags: 0 four operators, 1 two voices, 2 blank, 3-5 rhythm  |
// | 8, 9   | 1, 1  | 0xC0 of voice 1, of voice 2                                 |
// | 10     | 20    | operators of 5 bytes (0x20 0x40 0x60 0x80 0xE0): carrier 1, |
// |        |       | modulator 1, carrier 2, modulator 2                         |
//
// Voice 2's detune means nothing to an instrument of one voice. Ours travels there:
// a sound of two operators (flags 0 and 1 clear) takes byte 5 as its fine tune, so our
// own OPLI files come back exactly and a foreign one, which leaves it 0, gets 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/instrument_file.h"

namespace wavelorn::song {

inline constexpr std::string_view kOpliSignature("WOPL3-INST\0", 11);
inline constexpr std::string_view kWoplSignature("WOPL3-BANK\0", 11);
inline constexpr size_t kOpliFileBytes = 76;
inline constexpr size_t kOpliNameBytes = 32;

std::optional<InstrumentFile> ReadOpli(std::span<const uint8_t> file, std::string& error);
std::optional<InstrumentFile> ReadWopl(std::span<const uint8_t> file, std::string& error);

// The version 3 OPLI file of a melodic sound of two operators. A name longer than 31
// bytes is cut so that the ending zero byte fits.
std::vector<uint8_t> OpliFileImage(const Instrument& sound, std::string_view name);

}  // namespace wavelorn::song
