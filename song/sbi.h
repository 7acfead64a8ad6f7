#pragma once
// SBI instrument files: one OPL2 sound in 52 bytes, the common way sounds travel
// between FM programs.
//
// | offset | bytes | content                                              |
// |--------|-------|------------------------------------------------------|
// | 0      | 4     | signature "SBI" and 0x1A                             |
// | 4      | 32    | name, ended by a zero byte when shorter              |
// | 36     | 11    | register bytes, in the order of the table below      |
// | 47     | 5     | reserved; we keep the fine tune in the last (51)     |
//
// The register bytes against our 12-byte `Instrument` (bytes numbered 1-12 as the
// editors number them):
//
// | SBI offset | register          | Instrument byte |
// |------------|-------------------|-----------------|
// | 36         | 0x20 modulator    | 2               |
// | 37         | 0x23 carrier      | 1               |
// | 38         | 0x40 modulator    | 4               |
// | 39         | 0x43 carrier      | 3               |
// | 40         | 0x60 modulator    | 6               |
// | 41         | 0x63 carrier      | 5               |
// | 42         | 0x80 modulator    | 8               |
// | 43         | 0x83 carrier      | 7               |
// | 44         | 0xE0 modulator    | 11              |
// | 45         | 0xE3 carrier      | 10              |
// | 46         | 0xC0 feedback/con | 9               |
// | 51         | none              | 12, fine tune   |
//
// An SBI has no fine tune. Other programs write the reserved bytes as zero, and those
// that give them a meaning use the first three (percussion voice, transpose, drum
// pitch), so byte 12 travels in the last one: a foreign file imports with fine tune 0
// and our own exports come back exactly. Some programs write more than 52 bytes; what
// follows the reserved bytes is not read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.h"

namespace wavelorn::song {

inline constexpr std::string_view kSbiSignature("SBI\x1A", 4);
inline constexpr size_t kSbiFileBytes = 52;
// Signature, name and the eleven register bytes: what a file must hold to be a sound.
inline constexpr size_t kSbiShortestBytes = 47;
inline constexpr size_t kSbiNameBytes = 32;
// The register bytes and the five reserved ones, as an SBI holds them from offset 36
// and an IBK bank holds them for each of its instruments.
inline constexpr size_t kSbiBlockBytes = 16;
// Where the register block starts, after the signature and the name.
inline constexpr size_t kSbiBlockOffset = 36;

struct SbiInstrument {
  Instrument sound{};
  // The name as stored, up to its ending zero byte; may be empty.
  std::string name;
};

// Reads an SBI file image: the bytes as they are, waveforms included. On a bad file
// (another signature, cut in its registers, a name without its ending zero byte) gives
// nothing and says why in `error`.
std::optional<SbiInstrument> ReadSbi(std::span<const uint8_t> file, std::string& error);
// The sound in a block of kSbiBlockBytes (bytes missing from a shorter block read as 0).
Instrument SoundOfSbiBlock(std::span<const uint8_t> block);
// The block of a sound: registers, reserved bytes 0, the fine tune in the last one.
void WriteSbiBlock(const Instrument& sound, std::span<uint8_t, kSbiBlockBytes> block);
// The 52-byte file of a sound. A name longer than 31 bytes is cut so that the ending
// zero byte fits.
std::vector<uint8_t> SbiFileImage(const Instrument& sound, std::string_view name);

}  // namespace wavelorn::song
