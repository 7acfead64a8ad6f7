#pragma once
// The live part of the pattern editor screen: the 32 visible rows of the current
// pattern, single cells and the order column at the right edge.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// The 32 screen lines from pattern row PatternScroll on, then the scroll marks. The song
// keeps playing: one PlaybackTick per line.
void DrawPatternRows(Tracker& tracker);
// The cell of channel 0-8 on screen line 0-31. Consumes one waiting key, so keys typed
// during a redraw are dropped instead of piling up behind it.
void DrawCell(Tracker& tracker, int channel, int line);
// The 25 order entries from OrderScroll on. Turns every entry of the sequence that names
// no pattern into the end marker.
void DrawOrderColumn(Tracker& tracker);

}  // namespace wavelorn::patterns
