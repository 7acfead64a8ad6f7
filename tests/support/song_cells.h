#pragma once
// Reading and writing pattern cells of a song in tests, the one way every test does it.

#include <cstdint>
#include <ostream>

#include "song/song.h"

namespace wavelorn::testing {

struct Cell {
  int note = 0;
  int effect = 0;
  bool operator==(const Cell&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "(note " << cell.note << ", effect " << cell.effect << ")";
  }
};

inline void SetCell(song::Song& song, int pattern, int row, int channel, int note, int effect = 0) {
  uint8_t* cell = &song.Patterns[pattern][song::CellOffset(row, channel)];
  cell[0] = static_cast<uint8_t>(note);
  cell[1] = static_cast<uint8_t>(effect);
}

inline Cell CellAt(const song::Song& song, int pattern, int row, int channel) {
  const uint8_t* cell = &song.Patterns[pattern][song::CellOffset(row, channel)];
  return {cell[0], cell[1]};
}

}  // namespace wavelorn::testing
