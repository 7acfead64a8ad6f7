#pragma once

#include "song/song.h"
#include "tracker/patterns/block_state.h"

namespace wavelorn::patterns {

// Where the pattern editor stood when it was last left: the next visit opens there.
// Loading a song puts the pattern, cursor line and scroll back to 0.
struct PatternEditorState {
  int CurrentPattern = 0;  // 0-49, the pattern shown and edited
  int CursorLine = 0;      // 0-31, screen line of the cursor
  int PatternScroll = 0;   // 0-32, pattern row on the first screen line
  int CursorField = 0;     // 0 on the note byte, 1 on the effect byte
  int CursorChannel = 0;   // 0-8
  int OrderScroll = 0;     // 0-25, order position on the first line of the order column

  // Follow (Scroll Lock or Alt+F): while a song plays the editor shows the playing
  // pattern and marks the playing row and position. Off when the tracker starts.
  bool Follow = false;
  // What follow has drawn in this visit: the marked screen line of the pattern and of
  // the order column (-1 for none), and the row it last followed.
  int FollowMarkedLine = -1;
  int FollowMarkedOrderLine = -1;
  int FollowedPosition = -1;
  int FollowedRow = -1;
  int ScrollLockSeen = -1;  // the Scroll Lock flag at the last pass, -1 at entry

  BlockMark Mark;
  BlockClipboard Clipboard;
};

inline constexpr int kLastRow = song::kRowsPerPattern - 1;
inline constexpr int kLastChannel = song::kChannelCount - 1;

// The pattern row the cursor stands on.
inline int CursorRow(const PatternEditorState& editor) {
  return editor.PatternScroll + editor.CursorLine;
}

// The view back at pattern 0, row 0, unscrolled and unmarked: what a loaded song opens
// with. The clipboard stays.
inline void ResetPatternView(PatternEditorState& editor) {
  editor.CurrentPattern = 0;
  editor.CursorLine = 0;
  editor.PatternScroll = 0;
  editor.Mark = {};
}

}  // namespace wavelorn::patterns
