#pragma once
// Keys the pattern and sequence editors share: the extended key codes, the function
// keys that leave for another command, and play and stop.

#include <cstdint>
#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::patterns {

// Scan codes of the extended keys, which arrive as code 0 and the scan code.
enum ScanCode : uint8_t {
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF3 = 61,
  kScanF4 = 62,
  kScanF5 = 63,
  kScanF8 = 66,
  kScanF9 = 67,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
};

inline constexpr char kTabKey = '\t';
inline constexpr char kEnterKey = '\r';
inline constexpr char kEscKey = '\x1b';

bool IsExtendedKey(const std::string& key, uint8_t scan);
bool IsCharacterKey(const std::string& key, char character);

// The main-menu command a function key leaves an editor for: F1 the sequence editor,
// F2 the pattern editor, F3 the instruments editor, F4 the library, F9, Ctrl+L and
// Ctrl+R loading a song. 0 for every other key.
int LeaveCommandFor(const std::string& key);

// F5 starts the song unless it plays already; F8 stops it. True when the key was one
// of the two.
bool PlayOrStopKey(Tracker& tracker, const std::string& key);

// Closes a full-screen editor: the screen saved at its entry comes back and, when a key
// asked for another command (leave_for not 0), the menu is told to run it next.
void CloseEditor(Tracker& tracker, int leave_for);

}  // namespace wavelorn::patterns
