/*
 * Keeps the undo and redo steps of pattern and order list edits and places notes that come from a
 * MIDI keyboard. An edit goes through three stages: a Mark function copies the state before the
 * key acts, the key acts, and a Record function compares the two states and keeps a step only if
 * they differ. Undo and redo move a step from one deque to the other as they apply it. The chord
 * state ties note entry to recording: a note that joins an open chord sets a flag, which tells the
 * recorder to merge it into the chord's step.
 */
#include "tracker/patterns/edit_history.h"

#include <algorithm>
#include <utility>

#include "tracker/patterns/pattern_display.h"
#include "tracker/patterns/pattern_editor.h"
#include "tracker/screen/keys.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {
namespace {

constexpr char kCtrlY = screen::CtrlKey('Y');
constexpr char kCtrlZ = screen::CtrlKey('Z');
constexpr int kLastLine = 31;

// Brings `row` on screen with the least scrolling, keeping the cursor's screen line
// where that suffices.
void ShowRow(PatternEditorState& editor, int row) {
  if (row < editor.PatternScroll || row > editor.PatternScroll + kLastLine)
    editor.PatternScroll = std::clamp(row - editor.CursorLine, 0, kLastScroll);
  editor.CursorLine = row - editor.PatternScroll;
}

void PutCursorOn(Tracker& tracker, const PatternStep& step) {
  PatternEditorState& editor = tracker.pattern_editor;
  editor.CurrentPattern = step.pattern;
  editor.CursorChannel = step.channel;
  editor.CursorField = step.field;
  ShowRow(editor, step.row);
}

// A value the order column holds only while its cursor stays on it.
bool NamesNoPattern(int16_t entry) {
  // The end marker is a finished value of an entry, so it must not count as a half-typed number.
  return entry != song::kEndOfSequence && (entry < 0 || entry >= song::kPatternCount);
}

}  // namespace

HistoryKey HistoryKeyOf(const std::string& key) {
  if (screen::IsCharacterKey(key, kCtrlZ)) return HistoryKey::kUndo;
  if (screen::IsCharacterKey(key, kCtrlY)) return HistoryKey::kRedo;
  return HistoryKey::kNone;
}

void MarkPatternEdit(const Tracker& tracker, PatternEditMark& mark) {
  const PatternEditorState& editor = tracker.pattern_editor;
  mark.pattern = editor.CurrentPattern;
  mark.row = CursorRow(editor);
  mark.channel = editor.CursorChannel;
  mark.field = editor.CursorField;
  mark.before = tracker.song.Patterns[editor.CurrentPattern];
}

void RecordPatternEdit(Tracker& tracker, const PatternEditMark& mark) {
  // Compares the pattern that was current before the key, since "+" and "-" change CurrentPattern
  // without editing anything.
  auto step = PatternDifference(mark.before, tracker.song.Patterns[mark.pattern]);
  if (!step) return;
  StepHistory<PatternStep>& history = tracker.history.patterns;
  const bool joins_chord = std::exchange(tracker.chord.last_note_joined, false);
  if (joins_chord && !history.undo.empty() && history.undo.back().pattern == mark.pattern) {
    // Later notes of a chord: the chord is taken back as one.
    PatternStep& chord = history.undo.back();
    for (const ByteChange& change : step->changes) {
      const auto same =
          std::find_if(chord.changes.begin(), chord.changes.end(),
                       [&](const ByteChange& c) { return c.offset == change.offset; });
      // The chord's earlier before value stays, so undo returns to the byte from before the whole
      // chord.
      if (same != chord.changes.end()) {
        same->after = change.after;
      } else {
        chord.changes.push_back(change);
      }
    }
    return;
  }
  // The place comes from the mark, so undo puts the cursor where the key was pressed, not where
  // the key moved it.
  step->pattern = mark.pattern;
  step->row = mark.row;
  step->channel = mark.channel;
  step->field = mark.field;
  Record(history, std::move(*step));
}

bool StepPatternHistory(Tracker& tracker, HistoryKey key) {
  StepHistory<PatternStep>& history = tracker.history.patterns;
  const bool undo = key == HistoryKey::kUndo;
  std::deque<PatternStep>& from = undo ? history.undo : history.redo;
  std::deque<PatternStep>& to = undo ? history.redo : history.undo;
  if (from.empty()) return false;
  // The check gets the opposite flag to ApplyStep below: it asks for the state the step starts
  // from, not the one it leads to.
  if (!StepStillApplies(tracker.song, from.back(), !undo)) {
    // The song was changed behind the history's back: its steps would write old bytes.
    history = {};
    return false;
  }
  // PatternPass does not end the chord for history keys. Left open, it would take a note arriving
  // within the window into a chord whose step has just been moved.
  EndChord(tracker);
  // Must be worked out before PutCursorOn, which makes the step's pattern the current one. In
  // another pattern the step stays in its deque, and the next press finds the patterns equal and
  // applies it.
  const bool other_pattern = from.back().pattern != tracker.pattern_editor.CurrentPattern;
  PutCursorOn(tracker, from.back());
  if (!other_pattern) {
    ApplyStep(tracker.song, from.back(), undo);
    to.push_back(std::move(from.back()));
    from.pop_back();
  }
  DrawPatternRows(tracker);
  return other_pattern;
}

void EnterMidiNote(Tracker& tracker, int note_byte) {
  PatternEditorState& editor = tracker.pattern_editor;
  ChordEntry& chord = tracker.chord;
  const double now_s = tracker.platform.clock->PreciseTimeOfDaySeconds();
  // The window runs from the first note, not from the latest: with notes at 0, 30 and 50 ms the
  // third starts a new chord. The lower bound rejects a clock that has gone back, as a time of day
  // does at midnight.
  const bool in_chord = chord.open && chord.pattern == editor.CurrentPattern &&
                        now_s >= chord.first_note_s && now_s - chord.first_note_s <= kChordWindowS;
  if (in_chord) {
    // A chord wider than the channels to the right keeps only what fits.
    if (chord.next_channel >= song::kChannelCount) return;
    // Writes at the stored row because the cursor has already moved down, and sets the note byte
    // only; the cell's effect byte stays.
    tracker.song.Patterns[chord.pattern][song::CellOffset(chord.row, chord.next_channel)] =
        static_cast<uint8_t>(note_byte);
    const int line = chord.row - editor.PatternScroll;
    if (line >= 0 && line <= kLastLine) DrawCell(tracker, chord.next_channel, line);
    ++chord.next_channel;
    chord.last_note_joined = true;
    return;
  }
  if (editor.CursorField != 0) return;  // note keys enter notes in the note field only
  // Filled in before EnterNoteByte moves the cursor off the chord's row. From channel 7 the second
  // note goes to channel 8 and a third is dropped.
  chord = {true, now_s, editor.CurrentPattern, CursorRow(editor), editor.CursorChannel + 1, false};
  EnterNoteByte(tracker, note_byte);
}

void EndChord(Tracker& tracker) { tracker.chord.open = false; }

void MarkOrderEdit(const Tracker& tracker, int position, OrderEditMark& mark) {
  mark.position = position;
  mark.before = EditedOrderPositions(tracker.song);
}

void RecordOrderEdit(Tracker& tracker, const OrderEditMark& mark) {
  const OrderPositions after = EditedOrderPositions(tracker.song);
  if (after == mark.before) return;
  StepHistory<OrderStep>& history = tracker.history.orders;
  // An entry the order column left naming no pattern is a half-typed number: the keys
  // that finish it, and the end marker it becomes on leaving, are one step with it.
  if (!history.undo.empty() && history.undo.back().position == mark.position &&
      history.undo.back().after == mark.before &&
      std::any_of(mark.before.begin(), mark.before.end(), NamesNoPattern)) {
    history.undo.back().after = after;
    // This path does not go through Record, and the redo steps no longer follow from the list as
    // it now stands.
    history.redo.clear();
    return;
  }
  Record(history, OrderStep{mark.position, mark.before, after});
}

std::optional<int> StepOrderHistory(Tracker& tracker, HistoryKey key) {
  StepHistory<OrderStep>& history = tracker.history.orders;
  const bool undo = key == HistoryKey::kUndo;
  std::deque<OrderStep>& from = undo ? history.undo : history.redo;
  std::deque<OrderStep>& to = undo ? history.redo : history.undo;
  if (from.empty()) return std::nullopt;
  if (!StepStillApplies(tracker.song, from.back(), !undo)) {
    history = {};
    return std::nullopt;
  }
  // Read before the step is moved to the other deque.
  const int position = from.back().position;
  ApplyStep(tracker.song, from.back(), undo);
  to.push_back(std::move(from.back()));
  from.pop_back();
  return position;
}

// The open chord goes too, since its pattern and row belong to the song being replaced.
void ForgetEdits(Tracker& tracker) {
  ForgetHistory(tracker.history);
  EndChord(tracker);
}

}  // namespace wavelorn::patterns
