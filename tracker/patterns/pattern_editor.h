#pragma once

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// Main-menu command 2: edits one pattern at a time, and the order list in the column at
// the right edge. Esc returns; F1, F3, F4, F9, Ctrl+L and Ctrl+R return with the command
// to run next in PendingCommand. Either way the screen is restored.
void PatternEditor(Tracker& tracker);

// The order column mode, entered with Tab. Returns 0 to go back to the pattern mode, or
// the command the editor is to leave for.
int OrderColumnMode(Tracker& tracker);

// The header: the pattern's number and the octave.
void DrawPatternHeader(Tracker& tracker);

// Enters a note byte at the cursor and moves on, as a note key does.
void EnterNoteByte(Tracker& tracker, int note);

}  // namespace wavelorn::patterns
