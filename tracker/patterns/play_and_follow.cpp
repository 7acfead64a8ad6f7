#include "tracker/patterns/play_and_follow.h"

#include <algorithm>

#include "tracker/patterns/pattern_display.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/sound/playback.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {
namespace {

constexpr int kStatusRow = 50;
constexpr int kFollowLabelColumn = 54;
constexpr const char* kFollowLabel = "FOLLOW";
constexpr uint8_t kScrollLockFlag = 0x10;
// Black on cyan: no screen uses background 3, so the playing row and position cannot be
// taken for anything else.
constexpr int kPlayingForeground = 0;
constexpr int kPlayingBackground = 3;

// A song started as F5 starts it, then moved to where it is to begin. A song playing
// already is stopped first, so none of its notes hangs over into the new start.
void StartFrom(Tracker& tracker, const sound::PlaybackStart& start) {
  if (tracker.playback.IsPlaying) screen::StopSong(tracker);
  screen::PlaySong(tracker);
  sound::MovePlayback(tracker.engine(), start);
}

// The marks back in the colours the editor draws them in.
void RemoveMarks(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (editor.FollowMarkedLine >= 0) DrawRowNumber(tracker, editor.FollowMarkedLine, 7, 0);
  if (editor.FollowMarkedOrderLine >= 0)
    DrawOrderNumber(tracker, editor.FollowMarkedOrderLine, 7, 4);
  editor.FollowMarkedLine = -1;
  editor.FollowMarkedOrderLine = -1;
  editor.FollowedPosition = -1;
  editor.FollowedRow = -1;
}

}  // namespace

void PlayPatternFromCursor(Tracker& tracker) {
  const PatternEditorState& editor = tracker.pattern_editor;
  const int position = sound::FirstPositionOf(tracker.song, editor.CurrentPattern);
  StartFrom(tracker, {.position = std::max(position, 0),
                      .row = CursorRow(editor),
                      .pattern_alone = editor.CurrentPattern,
                      .repeat = true});
}

void PlaySongFromCursor(Tracker& tracker, int order_position) {
  const PatternEditorState& editor = tracker.pattern_editor;
  const int row = CursorRow(editor);
  if (order_position >= 0) {
    const int entry = tracker.song.OrderList[order_position];
    // An end marker (or a number being typed that names no pattern) plays what the
    // song plays there: its start.
    if (entry >= song::kPatternCount) {
      StartFrom(tracker, {});
      return;
    }
    StartFrom(tracker,
              {.position = order_position, .row = entry == editor.CurrentPattern ? row : 0});
    return;
  }
  const int position = sound::FirstPositionOf(tracker.song, editor.CurrentPattern);
  if (position >= 0) {
    StartFrom(tracker, {.position = position, .row = row});
  } else {
    StartFrom(tracker, {.position = 0, .row = row, .pattern_alone = editor.CurrentPattern});
  }
}

bool IsFollowKey(const std::string& key) {
  return screen::IsExtendedKey(key, screen::AltLetterScan('F'));
}

void ToggleFollow(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  editor.Follow = !editor.Follow;
  if (editor.Follow) return;
  RemoveMarks(tracker);
  // The status line's place for the label is blank in its template.
  if (tracker.playback.IsPlaying) {
    screen::SetColours(tracker, 7, 2);
    screen::PrintAt(tracker, kStatusRow, kFollowLabelColumn, std::string(6, ' '));
  }
}

void WatchScrollLock(Tracker& tracker, uint8_t shift_flags) {
  PatternEditorState& editor = tracker.pattern_editor;
  const int scroll_lock = (shift_flags & kScrollLockFlag) != 0 ? 1 : 0;
  if (editor.ScrollLockSeen >= 0 && scroll_lock != editor.ScrollLockSeen) ToggleFollow(tracker);
  editor.ScrollLockSeen = scroll_lock;
}

void StartFollowVisit(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  editor.FollowMarkedLine = -1;
  editor.FollowMarkedOrderLine = -1;
  editor.FollowedPosition = -1;
  editor.FollowedRow = -1;
  editor.ScrollLockSeen = -1;
}

bool FollowPlayback(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  const sound::PlaybackState& play = tracker.playback;
  const int pattern = play.PlayedPattern;
  if (!editor.Follow || !play.IsPlaying || play.PlayedRow < 0 || pattern < 0 ||
      pattern >= song::kPatternCount) {
    if (editor.FollowMarkedLine >= 0 || editor.FollowMarkedOrderLine >= 0) RemoveMarks(tracker);
    return false;
  }
  bool pattern_changed = false;
  // A new row: the view goes to it, the playing row kept mid-screen where it can be.
  // Between rows the keys move the view as they always do.
  if (play.PlayedRow != editor.FollowedRow || play.PlayedPosition != editor.FollowedPosition) {
    editor.FollowedRow = play.PlayedRow;
    editor.FollowedPosition = play.PlayedPosition;
    const int scroll = std::clamp(play.PlayedRow - kVisibleLines / 2, 0, kLastScroll);
    pattern_changed = pattern != editor.CurrentPattern;
    if (pattern_changed || scroll != editor.PatternScroll) {
      editor.CurrentPattern = pattern;
      editor.PatternScroll = scroll;
      DrawPatternRows(tracker, KeysWhileDrawing::kKept);
      editor.FollowMarkedLine = -1;
    }
  }
  // Drawn on every pass: a redraw by a key puts the plain colours back.
  const int line = play.PlayedRow - editor.PatternScroll;
  if (editor.FollowMarkedLine >= 0 && editor.FollowMarkedLine != line)
    DrawRowNumber(tracker, editor.FollowMarkedLine, 7, 0);
  editor.FollowMarkedLine = -1;
  if (pattern == editor.CurrentPattern && line >= 0 && line < kVisibleLines) {
    DrawRowNumber(tracker, line, kPlayingForeground, kPlayingBackground);
    editor.FollowMarkedLine = line;
  }
  const int order_line = play.PlayedPosition - editor.OrderScroll;
  if (editor.FollowMarkedOrderLine >= 0 && editor.FollowMarkedOrderLine != order_line)
    DrawOrderNumber(tracker, editor.FollowMarkedOrderLine, 7, 4);
  editor.FollowMarkedOrderLine = -1;
  if (play.PatternPlayedAlone < 0 && order_line >= 0 && order_line < kOrderLines) {
    DrawOrderNumber(tracker, order_line, kPlayingForeground, kPlayingBackground);
    editor.FollowMarkedOrderLine = order_line;
  }
  screen::SetColours(tracker, kPlayingForeground, kPlayingBackground);
  screen::PrintAt(tracker, kStatusRow, kFollowLabelColumn, kFollowLabel);
  return pattern_changed;
}

}  // namespace wavelorn::patterns
