/*
 * Runs a full-screen, key-driven editor for the song's order list, shown as two columns of 25
 * positions. The loop takes one key at a time, and edits go straight into the song's OrderList,
 * after which the whole list and then the highlight are drawn again. Each key that is not a
 * history key is handled between MarkOrderEdit and RecordOrderEdit, so the mark is taken before
 * the list can change. Typed text becomes a pattern number or the end marker through
 * PatternNumberFromText.
 */
#include "tracker/patterns/sequence_editor.h"

#include <string>

#include "platform/text_conversions.h"
#include "tracker/patterns/edit_history.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/layouts.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {

using namespace screen::keys;

namespace {

constexpr int kSequenceEditorLayout = 2;
constexpr int kColumnLength = 25;
constexpr int kLastPosition = song::kSequenceLength - 1;
// Insert and delete move the two positions after the sequence as well, so a position
// pushed out by an insert comes back with the next delete.
constexpr int kLastShiftedPosition = song::kSequenceLength + 1;
constexpr int kFieldWidth = 3;

struct Place {
  int row;
  int column;
};

// Positions 0-24 stand in the left column, 25-49 in the right one, on the same rows.
Place PlaceOf(int position) {
  if (position < kColumnLength) return {18 + position, 35};
  // Position 25 lands on row 18 beside position 0, and position 49 on row 42 beside position 24.
  return {position - 7, 63};
}

void DrawList(Tracker& tracker) {
  const auto& order = tracker.song.OrderList;
  screen::SetColours(tracker, 10, 0);
  screen::PrintAt(tracker, 46, 20, "Select sequence and press ENTER to modify.");
  screen::SetColours(tracker, 7, 0);
  for (int line = 0; line < kColumnLength; ++line) {
    tracker.screen().SetCursorVisible(false);
    screen::PrintAt(tracker, 18 + line, 35, screen::RightAligned(order[line], 3));
    screen::PrintAt(tracker, 18 + line, 63, screen::RightAligned(order[line + kColumnLength], 3));
  }
}

// The trailing space makes the highlight one cell wider than the text DrawList prints, so DrawList
// alone does not clear an old highlight: it has to be drawn once more with on false.
void DrawHighlight(Tracker& tracker, int position, bool on) {
  const Place place = PlaceOf(position);
  if (on) {
    screen::SetColours(tracker, 14, 1);
  } else {
    screen::SetColours(tracker, 7, 0);
  }
  screen::PrintAt(tracker, place.row, place.column,
                  screen::RightAligned(tracker.song.OrderList[position], 3) + " ");
}

// The field edits the shared InputText, which text refers to, so the result is read from the same
// string. Esc leaves the position as it was.
void EditPosition(Tracker& tracker, int position) {
  std::string& text = tracker.keys.InputText;
  text = screen::NumberText(tracker.song.OrderList[position]);
  const Place place = PlaceOf(position);
  screen::EditField(tracker, place.row, place.column, kFieldWidth, 14, 2);
  if (text == screen::EscapeText()) return;
  tracker.song.OrderList[position] = static_cast<int16_t>(PatternNumberFromText(text));
}

void InsertPosition(Tracker& tracker, int position) {
  auto& order = tracker.song.OrderList;
  // Runs from the top down so that each value is copied before it is overwritten. An insert at 48
  // moves 50 to 51, 49 to 50 and 48 to 49; what stood in 51 is lost.
  for (int from = kLastShiftedPosition - 1; from >= position; --from) order[from + 1] = order[from];
  order[position] = 0;
}

void DeletePosition(Tracker& tracker, int position) {
  auto& order = tracker.song.OrderList;
  // The last shifted slot has nothing after it to take from and keeps its value, so repeated
  // deletes fill the end of the list with copies of it.
  for (int to = position; to < kLastShiftedPosition; ++to) order[to] = order[to + 1];
}

}  // namespace

int PatternNumberFromText(const std::string& text) {
  // Halves round to the even number: 2.5 gives pattern 2, while 49.5 gives 50, which is out of
  // range and becomes the end marker. The range is tested before the cast, so a huge number never
  // reaches the int conversion.
  const double number = platform::RoundHalfEven(platform::LeadingNumber(text));
  if (number < 0 || number > song::kPatternCount - 1) return song::kEndOfSequence;
  return static_cast<int>(number);
}

void SequenceEditor(Tracker& tracker) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  // Has to come before the layout is drawn, while page 0 still holds the previous screen.
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  screen::DrawScreenLayout(tracker, kSequenceEditorLayout);
  int selected = 0;
  DrawList(tracker);
  DrawHighlight(tracker, selected, true);
  const auto move_to = [&](int position) {
    DrawHighlight(tracker, selected, false);
    selected = position;
    DrawHighlight(tracker, selected, true);
  };
  const auto changed = [&] {
    // An insert or delete shifts every later position, so the whole list is redrawn. It comes out
    // in plain colours, hence the highlight goes on last.
    DrawList(tracker);
    DrawHighlight(tracker, selected, true);
  };
  int leave_for = 0;
  for (;;) {
    const std::string key = screen::NextKey(tracker);
    if (key.empty()) continue;
    // Handled ahead of MarkOrderEdit, so a step through the history is not itself recorded as an
    // edit.
    if (const HistoryKey history_key = HistoryKeyOf(key); history_key != HistoryKey::kNone) {
      if (const auto position = StepOrderHistory(tracker, history_key)) {
        // Must run while selected still names the old position, to clear the extra cell of its
        // highlight.
        DrawHighlight(tracker, selected, false);
        selected = *position;
        changed();
      }
      continue;
    }
    OrderEditMark mark;
    MarkOrderEdit(tracker, selected, mark);
    if (IsExtendedKey(key, kScanUp)) {
      if (selected != 0) move_to(selected - 1);
    } else if (IsExtendedKey(key, kScanDown)) {
      if (selected != kLastPosition) move_to(selected + 1);
    } else if (IsCharacterKey(key, kEscKey)) {
      break;
    } else if (screen::IsHelpKey(key)) {
      screen::ShowHelp(tracker, screen::HelpPage::kSequenceEditor);
    } else if (IsExtendedKey(key, kScanRight)) {
      // Left and right keep the row: position 7 goes to 32 and back. In the outer column the key
      // does nothing.
      if (selected < kColumnLength) move_to(selected + kColumnLength);
    } else if (IsExtendedKey(key, kScanLeft)) {
      if (selected >= kColumnLength) move_to(selected - kColumnLength);
    } else if (IsCharacterKey(key, kEnterKey)) {
      EditPosition(tracker, selected);
      changed();
    } else if (IsExtendedKey(key, kScanIns)) {
      InsertPosition(tracker, selected);
      changed();
    } else if (IsExtendedKey(key, kScanDel)) {
      DeletePosition(tracker, selected);
      changed();
    } else if (IsCharacterKey(key, '+')) {
      screen::FastForwardKey(tracker);
    } else if (const int command = screen::LeaveCommandFor(key);
               command != 0 && command != kSequenceEditorCommand) {
      leave_for = command;
      break;
    } else {
      // The key for this screen's own command also ends up here, since the test above excludes it
      // from leaving.
      screen::PlayOrStopKey(tracker, key);
    }
    // The two breaks skip this, which loses nothing because neither branch changes the list.
    RecordOrderEdit(tracker, mark);
  }
  // After Esc leave_for is still 0, meaning no command to go on to.
  screen::CloseEditor(tracker, leave_for);
}

}  // namespace wavelorn::patterns
