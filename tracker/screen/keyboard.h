#pragma once
// Key reading and line input. Keys are read by polling so that playback can be driven
// from every place that waits for one.

#include <string>

#include "platform/keyboard.h"
#include "platform/text_conversions.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// Every key loop says at its start whether it takes note keys, which sit at the same
// places on every keyboard layout, or text, which follows the layout; the mode of the
// loop it was called from comes back when it ends. So a name typed in a field that a
// note-key loop opens follows the layout, and the notes after it the places again.
class KeyModeScope {
 public:
  KeyModeScope(Tracker& tracker, platform::KeyMode mode);
  ~KeyModeScope();
  KeyModeScope(const KeyModeScope&) = delete;
  KeyModeScope& operator=(const KeyModeScope&) = delete;

 private:
  Tracker& tracker_;
  platform::KeyMode outer_;
};

// Reads a key without waiting: empty, one character, or code 0 and a scan code.
std::string ReadKeyNoWait(Tracker& tracker);
// The same for key loops: when no key is waiting, the thread sleeps until one may be,
// the next song row is due or a short while has passed, then the empty text returns.
std::string PollKey(Tracker& tracker);
// Sleeps as PollKey does when it finds no key.
void IdleWait(Tracker& tracker);

// Every key loop polls the song (screen::PollPlayback) once a pass, and does it next to
// its key read so that the row falling due while the loop sleeps in PollKey is played
// as soon as the loop wakes. Loops without a text cursor read first and poll straight
// after, before they act on the key: NextKey does both. The loops that show a text
// cursor (EditField, the pattern mode) poll first, then place the cursor, then read:
// a poll that plays a row moves the cursor to the status line and hides it, and the
// cursor must stand in the field while the loop sleeps.
std::string NextKey(Tracker& tracker);

// Waits for a key and leaves it, upper-cased, in LastKey. It polls only while no key
// is there and hands a key back at once: its callers mostly put back the screen under
// a message next, and their own loop's poll then writes the status line over that.
void WaitKey(Tracker& tracker);
void EditField(Tracker& tracker, int row, int column, int width, int foreground, int background);
void CleanText(std::string& text);
// The text without blanks at either end.
std::string TrimBlanks(const std::string& text);
std::string NumberText(int number);
std::string HexByteText(int number);
using platform::UpperCase;

}  // namespace wavelorn::screen
