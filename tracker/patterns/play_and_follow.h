#pragma once
// Playing from where the cursor is (F6, F7) and following the song on screen (Scroll
// Lock, Alt+F) in the pattern editor. Keys no other screen uses, so nothing of this
// shows or sounds unless they are pressed.

#include <cstdint>
#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// F6: the current pattern from the cursor's row, over and over.
void PlayPatternFromCursor(Tracker& tracker);
// F7: the song from the cursor's row at the first order position holding the current
// pattern (a pattern no position holds plays once from there, then the song from its
// start); from the order column, from its cursor's position (at the cursor's row when
// that position holds the current pattern, else from its first row). order_position
// is -1 in the pattern mode.
void PlaySongFromCursor(Tracker& tracker, int order_position);

bool IsFollowKey(const std::string& key);
void ToggleFollow(Tracker& tracker);
// Scroll Lock as the keyboard's flags show it: each change toggles follow.
void WatchScrollLock(Tracker& tracker, uint8_t shift_flags);
// Once a pass of either mode: with follow on and a song playing, the playing pattern
// shown with its playing row in view and marked, the playing order position marked,
// and "FOLLOW" on the status line; with follow off or no song, the marks taken away.
// True when the shown pattern changed (its header is to be drawn again).
bool FollowPlayback(Tracker& tracker);
// The editor is opened: nothing of follow is on the fresh screen.
void StartFollowVisit(Tracker& tracker);

}  // namespace wavelorn::patterns
