#include "tracker/screen/keyboard.h"

#include <algorithm>
#include <cstdio>

#include "tracker/screen/keys.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/sound/playback.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

// How long an idle key loop sleeps when no song row is coming sooner.
constexpr double kIdleTimeoutS = 0.1;

}  // namespace

KeyModeScope::KeyModeScope(Tracker& tracker, platform::KeyMode mode)
    : tracker_(tracker), outer_(tracker.keys.Mode) {
  tracker.keys.Mode = mode;
  tracker.platform.keyboard->SetKeyMode(mode);
}

KeyModeScope::~KeyModeScope() {
  tracker_.keys.Mode = outer_;
  tracker_.platform.keyboard->SetKeyMode(outer_);
}

std::string ReadKeyNoWait(Tracker& tracker) {
  std::string key = tracker.platform.keyboard->ReadKey();
  if (!key.empty()) ++tracker.keys.KeysRead;
  return key;
}

void IdleWait(Tracker& tracker) {
  double wait_s = kIdleTimeoutS;
  if (tracker.playback.IsPlaying)
    wait_s = std::min(wait_s, sound::SecondsUntilRowDue(tracker.engine()));
  // An idle moment: the time to keep a changed song safe.
  screen::RecoveryIdle(tracker);
  tracker.platform.keyboard->WaitForKey(wait_s);
}

// MIDI notes come only through the key loops' own reads, never through the key the
// cell drawing swallows, so a chord's second note is not lost to the first one's redraw.
std::string PollKey(Tracker& tracker) {
  std::string key = ReadKeyNoWait(tracker);
  if (key.empty()) key = ReadMidiNoteKey(tracker);
  if (key.empty()) IdleWait(tracker);
  return key;
}

std::string NextKey(Tracker& tracker) {
  std::string key = PollKey(tracker);
  screen::PollPlayback(tracker);
  return key;
}

void WaitKey(Tracker& tracker) {
  const KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  for (;;) {
    tracker.keys.LastKey = UpperCase(PollKey(tracker));
    // "Press a key" means a key: a note played on a MIDI keyboard does not answer it.
    if (!tracker.keys.LastKey.empty() && !IsMidiNoteKey(tracker.keys.LastKey)) return;
    screen::PollPlayback(tracker);
  }
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void CleanText(std::string& text) {
  std::replace(text.begin(), text.end(), '\0', ' ');
  text = TrimBlanks(text);
}

std::string NumberText(int number) { return std::to_string(number); }

std::string HexByteText(int number) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(number) & 0xFFFFu);
  return digits;
}

}  // namespace wavelorn::screen
