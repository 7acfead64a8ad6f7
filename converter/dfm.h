#pragma once
// The DFM song layout and its conversion into the tracker's song.
//
// | offset | bytes  | content                                                  |
// |--------|--------|----------------------------------------------------------|
// | 0      | 4      | "DFM" and the byte 26                                    |
// | 4      | 2      | not used                                                 |
// | 6      | 33     | title field: 1 byte not used, 24 title bytes, 8 not used |
// | 39     | 1      | initial speed S                                          |
// | 40     | 384    | 32 instrument names of 12 bytes, not used                |
// | 424    | 352    | 32 instruments of 11 bytes                               |
// | 776    | 128    | order list                                               |
// | 904    | 1      | N, the number of pattern records                         |
// | 905    | varies | N records: pattern number, then 576 cells of one note    |
// |        |        | byte and, when its bit 7 is set, one effect byte         |

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "song/song.h"

namespace wavelorn::converter {

inline constexpr int kDfmInstruments = 32;
inline constexpr int kDfmCellsPerPattern = song::kRowsPerPattern * song::kChannelCount;  // 576
// The longest a DFM file can be: 255 records of one byte and 576 two-byte cells.
inline constexpr size_t kLongestDfmFileBytes = 905 + 255 * (1 + 2 * kDfmCellsPerPattern);

// The row-delay index the tracker plays the song at, from the DFM speed.
int TempoOfSpeed(int speed);
// Note byte and effect byte of a tracker cell from a DFM cell: its note byte and, when
// the note byte's bit 7 is set, its effect byte.
std::pair<uint8_t, uint8_t> ConvertCell(uint8_t note_byte, uint8_t effect_byte);

// Converts a DFM file image into `song`, which starts as zero bytes: instruments 0-31,
// order list, patterns, title and initial tempo. `before_record(c, n)` runs before
// record c of n is read, for the progress bar. A file cut short reads its missing bytes
// as 0, except that records starting beyond its end are not there: they would
// otherwise overwrite pattern 0 with silence.
void ConvertDfm(std::span<const uint8_t> file, song::Song& song,
                const std::function<void(int record, int records)>& before_record);

}  // namespace wavelorn::converter
