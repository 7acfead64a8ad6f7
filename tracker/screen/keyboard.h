#pragma once
// Key reading and line input. Keys are read by polling so that playback can be driven
// from every place that waits for one.

#include <string>

#include "platform/text_conversions.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// Reads a key without waiting: empty, one character, or code 0 and a scan code.
std::string ReadKeyNoWait(Tracker& tracker);
// The same for key loops: when no key is waiting, the thread sleeps until one may be,
// the next song row is due or a short while has passed, then the empty text returns.
std::string PollKey(Tracker& tracker);
// Sleeps as PollKey does when it finds no key.
void IdleWait(Tracker& tracker);

void WaitKey(Tracker& tracker);
void EditField(Tracker& tracker, int row, int column, int width, int foreground, int background);
void CleanText(std::string& text);
std::string NumberText(int number);
std::string HexByteText(int number);
using platform::UpperCase;

}  // namespace wavelorn::screen
