#pragma once
// The one song the tracker holds: plain fixed-size tables that the editors, the file
// code and the playback engine index directly.

#include <array>
#include <cstdint>
#include <string>

namespace wavelorn::song {

inline constexpr int kInstrumentCount = 128;
inline constexpr int kInstrumentBytes = 12;
inline constexpr int kPatternCount = 50;
inline constexpr int kRowsPerPattern = 64;
inline constexpr int kChannelCount = 9;
inline constexpr int kPatternBytes = kRowsPerPattern * kChannelCount * 2;  // 1152
inline constexpr int kOrderListLength = 100;
inline constexpr int kSequenceLength = 50;  // positions that are loaded, saved and edited
inline constexpr int kSongTitleLength = 24;

// Note byte codes of a pattern cell.
inline constexpr uint8_t kNoNote = 0;
inline constexpr uint8_t kLowestNote = 1;    // C-1
inline constexpr uint8_t kHighestNote = 96;  // B-8
inline constexpr uint8_t kPauseNote = 127;
inline constexpr uint8_t kSetInstrumentNote = 128;
// Order list entry that ends the sequence.
inline constexpr int16_t kEndOfSequence = 255;

// Bytes 1-11 go to the chip's registers of the channel playing the instrument; byte 12
// is a fine tune. Indexed from 0 here, so byte k of the editors is element k - 1.
using Instrument = std::array<uint8_t, kInstrumentBytes>;
inline constexpr int kFineTuneByte = 11;  // byte 12: the fine tune in its high four bits
// 64 rows of 9 cells of (note byte, effect byte), stored row by row.
using Pattern = std::array<uint8_t, kPatternBytes>;

inline constexpr int CellOffset(int row, int channel) { return 18 * row + 2 * channel; }

struct Song {
  std::array<Instrument, kInstrumentCount> InstrumentTable{};
  std::array<Pattern, kPatternCount> Patterns{};
  std::array<int16_t, kOrderListLength> OrderList{};
  std::string SongTitle = "Untitled";
  int16_t InitialTempo = 1;
  std::string CurrentFileName;
  std::string FormatDescription;
};

void ClearPatterns(Song& song);
void ClearInstruments(Song& song);
// An instrument is empty when all twelve bytes are 0.
bool IsEmptyInstrument(const Instrument& instrument);
// Two instruments sound the same when bytes 1-11 agree; the fine tune is not compared.
bool SameSound(const Instrument& a, const Instrument& b);

}  // namespace wavelorn::song
