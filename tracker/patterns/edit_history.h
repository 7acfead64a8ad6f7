#pragma once
// Ctrl+Z and Ctrl+Y in the pattern editor, its order column and the sequence editor,
// and notes played in from a MIDI keyboard there. Keys the editors' tables leave
// unbound, so every key of those tables keeps doing what it did.
//
// The pattern mode and the order list keep separate histories: Ctrl+Z in the pattern
// mode takes back the last change to a pattern, Ctrl+Z in the order column or the
// sequence editor the last change to the order list.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "song/song.h"
#include "tracker/patterns/undo.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// Where the notes of a chord go: the row its first note was entered on, and the next
// channel to the right.
struct ChordEntry {
  bool open = false;
  double first_note_s = 0;  // precise time of day of the chord's first note
  int pattern = 0;
  int row = 0;
  int next_channel = 0;
  bool last_note_joined = false;  // the last note entered went into the open chord
};
// Notes that start this close together were played as one chord: a hand's spread over
// the keys, not a melody, however fast.
inline constexpr double kChordWindowS = 0.04;

enum class HistoryKey { kNone, kUndo, kRedo };
HistoryKey HistoryKeyOf(const std::string& key);

// What the pattern mode needs to know about a key's action to record it: taken before
// the key acts, handed to RecordPatternEdit after.
struct PatternEditMark {
  int pattern = 0;
  int row = 0;
  int channel = 0;
  int field = 0;
  song::Pattern before{};
};
void MarkPatternEdit(const Tracker& tracker, PatternEditMark& mark);
void RecordPatternEdit(Tracker& tracker, const PatternEditMark& mark);

// Undo or redo in the pattern mode. A step made in another pattern is not applied at
// once: that pattern is shown first, with the cursor on the step's cell, and the next
// Ctrl+Z takes the step back there. True when the pattern shown changed (the caller
// redraws the header).
bool StepPatternHistory(Tracker& tracker, HistoryKey key);

// A MIDI note in the pattern mode: the note key of the same pitch. Notes that arrive
// together (a chord) go onto the same row in the channels to the right, and the cursor
// moves down once, after the first; the chord is one step of the history.
void EnterMidiNote(Tracker& tracker, int note_byte);
// Any other key ends a chord.
void EndChord(Tracker& tracker);

// The order list, around one key of the order column or the sequence editor.
struct OrderEditMark {
  int position = 0;
  OrderPositions before{};
};
void MarkOrderEdit(const Tracker& tracker, int position, OrderEditMark& mark);
void RecordOrderEdit(Tracker& tracker, const OrderEditMark& mark);
// Undo or redo on the order list: the position the step was made on, or nothing when
// there is no step to take. The entries are put back; the caller moves its cursor
// there and redraws.
std::optional<int> StepOrderHistory(Tracker& tracker, HistoryKey key);

// A loaded or new song starts without history.
void ForgetEdits(Tracker& tracker);

}  // namespace wavelorn::patterns
