#pragma once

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
};

// The view back at pattern 0, row 0, unscrolled: what a loaded song opens with.
inline void ResetPatternView(PatternEditorState& editor) {
  editor.CurrentPattern = 0;
  editor.CursorLine = 0;
  editor.PatternScroll = 0;
}

}  // namespace wavelorn::patterns
