#include "tracker/screen/keyboard.h"

#include <algorithm>
#include <cstdio>

#include "tracker/screen/midi_notes.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/tracker.h"
#include "tracker/sound/playback.h"

namespace wavelorn::screen {
namespace {

// How long an idle key loop sleeps when no song row is coming sooner.
constexpr double kIdleTimeoutS = 0.1;

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kScanHome = 71, kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDel = 83;

bool IsExtended(const std::string& key, uint8_t scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan;
}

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
  if (tracker.playback.IsPlaying) wait_s = std::min(wait_s, sound::SecondsUntilRowDue(tracker));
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

std::string UpperCase(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

void WaitKey(Tracker& tracker) {
  for (;;) {
    tracker.keys.LastKey = UpperCase(PollKey(tracker));
    // "Press a key" means a key: a note played on a MIDI keyboard does not answer it.
    if (!tracker.keys.LastKey.empty() && !IsMidiNoteKey(tracker.keys.LastKey)) return;
    if (tracker.playback.IsPlaying) sound::PlaybackTick(tracker);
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
    place_cursor();
    if (tracker.playback.IsPlaying) sound::PlaybackTick(tracker);
    const std::string key = PollKey(tracker);
    const bool single = key.size() == 1;
    const auto code = single ? static_cast<uint8_t>(key[0]) : 0;
    if (single && code == kBackspace && !text.empty()) {
      if (at_end) {
        text.pop_back();
      } else if (pos > 0) {
        text.erase(pos - 1, 1);
        --pos;
      } else {
        text.erase(0, 1);
      }
    } else if (single && code == kEscape) {
      text = std::string(1, static_cast<char>(kEscape));
      vga.SetCursor(1, 1);
      vga.SetCursorVisible(false);
      return;
    } else if (single && code == kEnter) {
      vga.SetCursor(1, 1);
      vga.SetCursorVisible(false);
      text = TrimBlanks(text);
      return;
    } else if (single && code >= 32) {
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
    } else if (IsExtended(key, kScanLeft) && !text.empty()) {
      if (at_end) pos = text.size();
      at_end = false;
      if (pos > 0) --pos;
    } else if (IsExtended(key, kScanRight) && !at_end) {
      if (++pos == text.size()) at_end = true;
    } else if (IsExtended(key, kScanEnd) && !at_end) {
      at_end = true;
    } else if (IsExtended(key, kScanDel) && !at_end) {
      text.erase(pos, 1);
    } else if (IsExtended(key, kScanHome) && !text.empty()) {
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
