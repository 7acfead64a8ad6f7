// The one-line input field. The cursor is either after the last character (at the end)
// or on a character, with `pos` characters in front of it; each key changes the text
// and that pair, and the field is drawn again.

#include <algorithm>
#include <string>

#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

struct Field {
  std::string& text;
  size_t limit;        // characters the field holds at most
  bool at_end = true;  // the cursor stands after the last character
  size_t pos = 0;      // characters in front of the cursor when it is not at the end

  // Column of the cursor from the field's start.
  size_t CursorOffset() {
    if (text.size() == pos) at_end = true;
    return at_end ? text.size() : pos;
  }

  // Backspace at the end removes the last character; inside it removes the one in
  // front of the cursor, or at the start the one under it.
  void Backspace() {
    if (at_end) {
      text.pop_back();
    } else if (pos > 0) {
      text.erase(pos - 1, 1);
      --pos;
    } else {
      text.erase(0, 1);
    }
  }

  // Inside the text a typed character pushes the rest right, and what passes the limit
  // is lost. False when the field is full at the end: the key is ignored.
  bool Insert(const std::string& key) {
    if (text.size() == limit && at_end) return false;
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
    return true;
  }

  void DeleteUnderCursor() { text.erase(pos, 1); }

  void Left() {
    if (at_end) pos = text.size();
    at_end = false;
    if (pos > 0) --pos;
  }
  void Right() {
    if (++pos == text.size()) at_end = true;
  }
  void Home() {
    pos = 0;
    at_end = false;
  }
  void End() { at_end = true; }

  // Applies an editing key. False for a key that changes nothing, so the field is not
  // drawn again.
  bool Edit(const std::string& key) {
    if (IsCharacterKey(key, kBackspaceKey) && !text.empty()) {
      Backspace();
    } else if (IsPrintableKey(key)) {
      return Insert(key);
    } else if (IsExtendedKey(key, kScanLeft) && !text.empty()) {
      Left();
    } else if (IsExtendedKey(key, kScanRight) && !at_end) {
      Right();
    } else if (IsExtendedKey(key, kScanEnd) && !at_end) {
      End();
    } else if (IsExtendedKey(key, kScanDel) && !at_end) {
      DeleteUnderCursor();
    } else if (IsExtendedKey(key, kScanHome) && !text.empty()) {
      Home();
    } else {
      return false;
    }
    return true;
  }
};

void Finish(platform::TextScreen& vga) {
  vga.SetCursor(1, 1);
  vga.SetCursorVisible(false);
}

}  // namespace

void EditField(Tracker& tracker, int row, int column, int width, int foreground, int background) {
  const KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  platform::TextScreen& vga = tracker.screen();
  Field field{tracker.keys.InputText, static_cast<size_t>(std::max(width, 0))};
  vga.SetCursor(row, column);
  PrintLine(tracker, std::string(static_cast<size_t>(width) + 1, ' '));
  size_t cursor_offset = 0;
  const auto place_cursor = [&] {
    vga.SetCursor(row, column + static_cast<int>(cursor_offset));
    vga.SetCursorShape(5, 6);
    vga.SetCursorVisible(true);
  };
  const auto redraw = [&] {
    SetColours(tracker, foreground, background);
    cursor_offset = field.CursorOffset();
    vga.SetCursorVisible(false);
    PrintAt(tracker, row, column, field.text + " ");
    place_cursor();
  };
  redraw();
  for (;;) {
    screen::PollPlayback(tracker);
    place_cursor();
    const std::string key = PollKey(tracker);
    if (IsCharacterKey(key, kEscKey)) {
      field.text = EscapeText();
      Finish(vga);
      return;
    }
    if (IsCharacterKey(key, kEnterKey)) {
      Finish(vga);
      field.text = TrimBlanks(field.text);
      return;
    }
    if (field.Edit(key)) redraw();
  }
}

}  // namespace wavelorn::screen
