#pragma once

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// Main-menu command 1: the 50 positions of the sequence in two columns of 25. Esc
// returns; F2, F3, F4, F9, Ctrl+L and Ctrl+R return with the command to run next in
// PendingCommand. Either way the screen is restored.
void SequenceEditor(Tracker& tracker);

// The pattern number a typed text asks for: its leading decimal number rounded to the
// nearest integer, halves to the even one; no number reads as 0; anything that names no
// pattern is the end marker 255.
int PatternNumberFromText(const std::string& text);

}  // namespace wavelorn::patterns
