#pragma once
// The live part of the pattern editor screen: the 32 visible rows of the current
// pattern, single cells and the order column at the right edge.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// Where the pattern and the order column stand on screen.
inline constexpr int kFirstPatternRow = 8;  // screen row of line 0
inline constexpr int kVisibleLines = 32;
inline constexpr int kLastScroll = 32;  // the highest PatternScroll
inline constexpr int kOrderLines = 25;

// Whether a drawn cell uses up a waiting key. The editor's own redraws do, so keys typed
// during one are dropped instead of piling up behind it; the redraws that follow the
// playing song do not, or typing while it plays would lose keys on every row.
enum class KeysWhileDrawing { kDropped, kKept };

// The 32 screen lines from pattern row PatternScroll on, then the scroll marks. The song
// keeps playing: one PlaybackTick per line.
void DrawPatternRows(Tracker& tracker, KeysWhileDrawing keys = KeysWhileDrawing::kDropped);
// The cell of channel 0-8 on screen line 0-31.
void DrawCell(Tracker& tracker, int channel, int line,
              KeysWhileDrawing keys = KeysWhileDrawing::kDropped);
// The row number of screen line 0-31, and the position number of order line 0-24, in
// the colours given (the editor draws them 7 on 0 and 7 on 4).
void DrawRowNumber(Tracker& tracker, int line, int foreground, int background);
void DrawOrderNumber(Tracker& tracker, int line, int foreground, int background);
// The 25 order entries from OrderScroll on. Turns every entry of the sequence that names
// no pattern into the end marker.
void DrawOrderColumn(Tracker& tracker);

}  // namespace wavelorn::patterns
