#pragma once
// The pattern editor's block: the rows and channels marked, and what was last copied.

#include "song/song.h"

namespace wavelorn::patterns {

// From the corner where the marking began to the corner that moves with the cursor,
// both included. A mark belongs to the pattern it was made in and shows only there.
struct BlockMark {
  bool marked = false;
  int pattern = 0;
  int anchor_row = 0;
  int anchor_channel = 0;
  int end_row = 0;
  int end_channel = 0;
};

// The cells last copied or cut, `rows` by `channels` of them, row by row. It outlives
// patterns and loaded songs, so a phrase can be carried from one song to the next.
struct BlockClipboard {
  int rows = 0;  // 0 while nothing has been copied
  int channels = 0;
  song::Pattern cells{};
};

}  // namespace wavelorn::patterns
