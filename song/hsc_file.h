#pragma once
// The HSC song file: 128 instruments of 12 bytes, 50 order bytes and one spare byte,
// then patterns 0, 1, 2 ... of 1152 bytes, with no header. Files of the new variant
// carry the song title in instruments 125 and 126 and, behind eleven 0xFF marker bytes,
// the initial tempo in instrument 127.
//
// | offset         | bytes | content                                      |
// |----------------|-------|----------------------------------------------|
// | 0              | 1536  | instrument i at 12 i                         |
// | 1536           | 50    | order list positions 0-49                    |
// | 1586           | 1     | ignored when read, written as 0x20           |
// | 1587 + 1152 k  | 1152  | pattern k                                    |

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/files.h"
#include "song/song.h"

namespace wavelorn::song {

inline constexpr size_t kOrderOffset = 1536;
inline constexpr size_t kPatternsOffset = 1587;
// No reader looks further into a song file than this.
inline constexpr size_t kLongestSongFileBytes = kPatternsOffset + kPatternCount * kPatternBytes;
inline constexpr uint8_t kSpareOrderByte = 0x20;
inline constexpr uint8_t kNewVariantMarker = 0xFF;

inline constexpr std::string_view kOldHscDescription = "(Old HSC format)   ";
inline constexpr std::string_view kNewHscDescription = "(New HSC format)   ";
inline constexpr std::string_view kDfmDescription = "(Digital FM format)";

// Replaces the song's instruments, order positions 0-49 and all 50 patterns with the
// file's, and sets SongTitle, InitialTempo and FormatDescription. Any content is taken
// as it stands; bytes the file does not hold read as 0. Positions 50-99 stay.
void ReadSongFile(Song& song, std::span<const uint8_t> file);

// Title and tempo into instruments 125-127: what makes a file the new variant.
void StoreTitleAndTempo(Song& song);
// The highest pattern order positions 0-49 name, 255s passed over; at most 49.
int HighestPattern(const Song& song);

// Stores the title and tempo, then writes the file as the layout says, patterns 0 to
// HighestPattern. `after_each_write` runs after each instrument, order byte and
// pattern. Stops at the first failed write and returns its error number, else 0.
platform::ErrorNumber WriteSongFile(Song& song, platform::FileWriter& file,
                                    const std::function<void()>& after_each_write);

}  // namespace wavelorn::song
