// The order column mode of the pattern editor: the order list edited in the box at the
// right edge of the pattern screen.

#include <algorithm>
#include <cstdint>
#include <string>

#include "tracker/patterns/edit_history.h"
#include "tracker/patterns/pattern_display.h"
#include "tracker/patterns/pattern_editor.h"
#include "tracker/patterns/play_and_follow.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {

using namespace screen::keys;

namespace {

constexpr int kFirstOrderRow = 8;
constexpr int kLastOrderLine = 24;
constexpr int kLastOrderScroll = 25;
constexpr int kLastPosition = song::kSequenceLength - 1;
constexpr int kStay = -1;

struct OrderCursor {
  int line = 0;  // 0-24, starts on the first line at every visit
};

int16_t& CurrentEntry(Tracker& tracker, const OrderCursor& cursor) {
  return tracker.song.OrderList[tracker.pattern_editor.OrderScroll + cursor.line];
}

// While the cursor stays on an entry it may hold any number typed; only the end marker
// is drawn as dashes.
void RedrawEntry(Tracker& tracker, const OrderCursor& cursor) {
  const int entry = CurrentEntry(tracker, cursor);
  screen::SetColours(tracker, 7, 4);
  screen::PrintAt(tracker, kFirstOrderRow + cursor.line, 77,
                  entry == song::kEndOfSequence ? "---" : screen::RightAligned(entry, 3));
}

// An entry that names no pattern becomes the end marker once the cursor leaves it.
void LeaveEntry(Tracker& tracker, const OrderCursor& cursor) {
  int16_t& entry = CurrentEntry(tracker, cursor);
  if (entry < song::kPatternCount) return;
  entry = song::kEndOfSequence;
  screen::SetColours(tracker, 7, 4);
  screen::PrintAt(tracker, kFirstOrderRow + cursor.line, 77, "---");
}

// The second digit of the entry written with at least two digits (entries here are
// never negative): for entries below 100 their last digit.
int SecondDigit(int entry) {
  if (entry < 100) return entry % 10;
  while (entry >= 100) entry /= 10;
  return entry % 10;
}

// "+" counts up without a limit here (LeaveEntry keeps it in range), "-" down to 0, and
// a digit shifts the former last digit into the tens place.
void ChangeEntry(Tracker& tracker, const OrderCursor& cursor, char key) {
  int16_t& entry = CurrentEntry(tracker, cursor);
  if (entry == song::kEndOfSequence) entry = 0;
  if (key == '+') {
    if (entry < INT16_MAX) ++entry;
  } else if (key == '-') {
    if (entry > 0) --entry;
  } else {
    entry = static_cast<int16_t>(10 * SecondDigit(entry) + (key - '0'));
  }
  RedrawEntry(tracker, cursor);
}

// One key of the order column: kStay to go on, 0 to go back to the pattern mode, or the
// command the editor is to leave for.
int ActOnOrderKey(Tracker& tracker, OrderCursor& cursor, const std::string& key) {
  PatternEditorState& editor = tracker.pattern_editor;
  const int position = editor.OrderScroll + cursor.line;
  if (IsCharacterKey(key, '+') || IsCharacterKey(key, '-') || IsDigitKey(key)) {
    ChangeEntry(tracker, cursor, key[0]);
  } else if (IsExtendedKey(key, kScanUp)) {
    if (position == 0) return kStay;
    LeaveEntry(tracker, cursor);
    if (--cursor.line < 0) {
      cursor.line = 0;
      --editor.OrderScroll;
      DrawOrderColumn(tracker);
    }
  } else if (IsExtendedKey(key, kScanDown)) {
    if (position == kLastPosition) return kStay;
    LeaveEntry(tracker, cursor);
    if (++cursor.line > kLastOrderLine) {
      cursor.line = kLastOrderLine;
      ++editor.OrderScroll;
      DrawOrderColumn(tracker);
    }
  } else if (IsExtendedKey(key, kScanHome)) {
    if (position == 0) return kStay;
    cursor.line = 0;
    editor.OrderScroll = 0;
    DrawOrderColumn(tracker);
  } else if (IsExtendedKey(key, kScanEnd)) {
    if (position == kLastPosition) return kStay;
    cursor.line = kLastOrderLine;
    editor.OrderScroll = kLastOrderScroll;
    DrawOrderColumn(tracker);
  } else if (IsExtendedKey(key, kScanPgUp)) {
    if (editor.OrderScroll <= 0) return kStay;
    editor.OrderScroll = 0;
    DrawOrderColumn(tracker);
  } else if (IsExtendedKey(key, kScanPgDn)) {
    if (editor.OrderScroll == kLastOrderScroll) return kStay;
    editor.OrderScroll = kLastOrderScroll;
    DrawOrderColumn(tracker);
  } else if (IsCharacterKey(key, ' ')) {
    CurrentEntry(tracker, cursor) = song::kEndOfSequence;
    RedrawEntry(tracker, cursor);
  } else if (IsCharacterKey(key, kEscKey) || IsExtendedKey(key, kScanF2) ||
             IsCharacterKey(key, kTabKey)) {
    LeaveEntry(tracker, cursor);
    return 0;
  } else if (const int command = screen::LeaveCommandFor(key); command != 0) {
    LeaveEntry(tracker, cursor);
    return command;
  } else if (IsExtendedKey(key, kScanF6)) {
    PlayPatternFromCursor(tracker);
  } else if (IsExtendedKey(key, kScanF7)) {
    PlaySongFromCursor(tracker, position);
  } else if (IsFollowKey(key)) {
    ToggleFollow(tracker);
  } else if (screen::IsHelpKey(key)) {
    screen::ShowHelp(tracker, screen::HelpPage::kPatternEditor);
  } else {
    screen::PlayOrStopKey(tracker, key);
  }
  return kStay;
}

// Ctrl+Z or Ctrl+Y: the entry under the cursor is left first, as a move would leave it,
// and the cursor goes to the entry the step was made on.
void StepOrderColumnHistory(Tracker& tracker, OrderCursor& cursor, HistoryKey key) {
  PatternEditorState& editor = tracker.pattern_editor;
  OrderEditMark mark;
  MarkOrderEdit(tracker, editor.OrderScroll + cursor.line, mark);
  LeaveEntry(tracker, cursor);
  RecordOrderEdit(tracker, mark);
  const auto position = StepOrderHistory(tracker, key);
  if (!position) return;
  if (*position < editor.OrderScroll || *position > editor.OrderScroll + kLastOrderLine)
    editor.OrderScroll = std::clamp(*position - cursor.line, 0, kLastOrderScroll);
  cursor.line = *position - editor.OrderScroll;
  // The column turns numbers that name no pattern into end markers; the entry under the
  // cursor may hold one as long as the cursor stays.
  const int16_t entry = CurrentEntry(tracker, cursor);
  DrawOrderColumn(tracker);
  CurrentEntry(tracker, cursor) = entry;
  RedrawEntry(tracker, cursor);
}

}  // namespace

int OrderColumnMode(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  OrderCursor cursor;
  for (;;) {
    platform::TextScreen& vga = tracker.screen();
    vga.SetCursor(kFirstOrderRow + cursor.line, 79);
    vga.SetCursorVisible(true);
    const std::string key = screen::NextKey(tracker);
    WatchScrollLock(tracker, tracker.platform.keyboard->ShiftFlags());
    if (FollowPlayback(tracker)) DrawPatternHeader(tracker);
    if (key.empty()) continue;
    if (const HistoryKey history_key = HistoryKeyOf(key); history_key != HistoryKey::kNone) {
      StepOrderColumnHistory(tracker, cursor, history_key);
      continue;
    }
    OrderEditMark mark;
    MarkOrderEdit(tracker, editor.OrderScroll + cursor.line, mark);
    const int next = ActOnOrderKey(tracker, cursor, key);
    RecordOrderEdit(tracker, mark);
    if (next != kStay) return next;
  }
}

}  // namespace wavelorn::patterns
