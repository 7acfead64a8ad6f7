#include "tracker/screen/keyboard.h"

#include <algorithm>
#include <cstdio>

#include "tracker/screen/keys.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/status_line.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

// How long an idle key loop sleeps when no song row is coming sooner.
constexpr double kIdleTimeoutS = 0.1;

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string ReadKeyNoWait(Tracker& tracker) { return tracker.platform.keyboard->ReadKey(); }

void IdleWait(Tracker& tracker) {
  double wait_s = kIdleTimeoutS;
  if (tracker.playback.IsPlaying)
    wait_s = std::min(wait_s, sound::SecondsUntilRowDue(tracker.engine()));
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
  shell::PollPlayback(tracker);
  return key;
}

void WaitKey(Tracker& tracker) {
  for (;;) {
    tracker.keys.LastKey = UpperCase(PollKey(tracker));
    // "Press a key" means a key: a note played on a MIDI keyboard does not answer it.
    if (!tracker.keys.LastKey.empty() && !IsMidiNoteKey(tracker.keys.LastKey)) return;
    shell::PollPlayback(tracker);
  }
}

void EditField(Tracker& tracker, int row, int column, int width, int foreground, int background) {
  platform::TextScreen& vga = tracker.screen();
  std::string& text = tracker.keys.InputText;
  vga.SetCursor(row, column);
  PrintLine(tracker, std::string(static_cast<size_t>(width) + 1, ' '));
  bool at_end = true;
  size_t pos = 0;
  size_t k = 0;
  const auto place_cursor = [&] {
    vga.SetCursor(row, column + static_cast<int>(k));
    vga.SetCursorShape(5, 6);
    vga.SetCursorVisible(true);
  };
  const auto redraw = [&] {
    SetColours(tracker, foreground, background);
    if (text.size() == pos) at_end = true;
    k = at_end ? text.size() : pos;
    vga.SetCursorVisible(false);
    PrintAt(tracker, row, column, text + " ");
    place_cursor();
  };
  redraw();
  for (;;) {
    shell::PollPlayback(tracker);
    place_cursor();
    const std::string key = PollKey(tracker);
    if (IsCharacterKey(key, kBackspaceKey) && !text.empty()) {
      if (at_end) {
        text.pop_back();
      } else if (pos > 0) {
        text.erase(pos - 1, 1);
        --pos;
      } else {
        text.erase(0, 1);
      }
    } else if (IsCharacterKey(key, kEscKey)) {
      text = EscapeText();
      vga.SetCursor(1, 1);
      vga.SetCursorVisible(false);
      return;
    } else if (IsCharacterKey(key, kEnterKey)) {
      vga.SetCursor(1, 1);
      vga.SetCursorVisible(false);
      text = TrimBlanks(text);
      return;
    } else if (IsPrintableKey(key)) {
      const auto limit = static_cast<size_t>(std::max(width, 0));
      if (text.size() == limit && at_end) continue;
      if (at_end) {
        text += key;
      } else if (pos == 0) {
        text = key + text.substr(0, limit > 0 ? limit - 1 : 0);
        pos = 1;
      } else {
        const size_t keep = limit > pos + 1 ? limit - pos - 1 : 0;
        text = text.substr(0, pos) + key + text.substr(pos, keep);
        ++pos;
      }
    } else if (IsExtendedKey(key, kScanLeft) && !text.empty()) {
      if (at_end) pos = text.size();
      at_end = false;
      if (pos > 0) --pos;
    } else if (IsExtendedKey(key, kScanRight) && !at_end) {
      if (++pos == text.size()) at_end = true;
    } else if (IsExtendedKey(key, kScanEnd) && !at_end) {
      at_end = true;
    } else if (IsExtendedKey(key, kScanDel) && !at_end) {
      text.erase(pos, 1);
    } else if (IsExtendedKey(key, kScanHome) && !text.empty()) {
      pos = 0;
      at_end = false;
    } else {
      continue;
    }
    redraw();
  }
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
