#pragma once
// What the song dialogs share with their tests.

#include <string>

namespace wavelorn::song::commands {

// The initial tempo an entry of the options dialog gives: the decimal number it starts
// with, to the nearest whole, within 0-15; 0 for a text that starts with no number.
int TempoFromText(const std::string& text);

}  // namespace wavelorn::song::commands
