#pragma once
// Blocks in the pattern editor: marking rows and channels, copying, cutting and pasting
// them, and transposing notes. The keys are ones the pattern mode's table gives no
// action of its own: Shift with a move key still moves as the key does, and the mark
// stretches behind it.
//
// | key                        | what it does                                          |
// |----------------------------|-------------------------------------------------------|
// | Shift+arrows, PgUp, PgDn,  | move, and mark from where the cursor was to where it  |
// | Home, End                  | goes (or stretch the mark whose corner it stands on)  |
// | Alt+L                      | mark the cursor's channel; again: all nine channels   |
// | Alt+U                      | no mark                                               |
// | Alt+C, Alt+X               | copy the block; cut it (copy, then blank its cells)   |
// | Alt+V                      | paste at the cursor, clipped to the pattern; the      |
// |                            | pasted cells become the mark                          |
// | Alt+Q, Alt+A               | transpose a semitone up, down                         |
// | Alt+W, Alt+S               | transpose an octave up, down                          |
//
// Transposing changes notes only: empty cells, pauses, instrument changes and effect
// bytes stay, and so does a note that would leave C-1 to B-8. Without a mark in the
// pattern shown it works on the cursor's channel from the cursor's row down.

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

struct PatternEditorState;

// A marked cell keeps its colours of text on a blue background. Below the title bar
// nothing on the pattern screen is blue, and every colour a cell's text takes stays
// readable on it (on brown, the volumes' magenta and the grey of empty cells were not).
inline constexpr int kMarkBackground = 1;

bool IsMarkingMove(const std::string& key, bool shift);
// Around the move a marking key makes: the mark starts at the cursor (unless the cursor
// stands on the moving corner of the mark shown), and then follows it.
void StartMarking(Tracker& tracker);
void StretchMark(Tracker& tracker);

bool IsBlockKey(const std::string& key);
void ActOnBlockKey(Tracker& tracker, const std::string& key);

// Whether the cell of pattern row 0-63 and channel 0-8 of the pattern shown is marked.
bool IsMarked(const PatternEditorState& editor, int row, int channel);

}  // namespace wavelorn::patterns
