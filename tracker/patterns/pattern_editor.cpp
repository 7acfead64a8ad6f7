#include "tracker/patterns/pattern_editor.h"

#include <string>

#include "platform/keyboard.h"
#include "tracker/patterns/editor_keys.h"
#include "tracker/patterns/layouts.h"
#include "tracker/patterns/pattern_display.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/status_line.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {

using namespace screen::keys;

namespace {

constexpr int kPatternEditorLayout = 1;
constexpr int kLastRow = song::kRowsPerPattern - 1;
constexpr int kLastLine = 31;
constexpr int kLastScroll = 32;
constexpr int kLastChannel = song::kChannelCount - 1;
constexpr int kLastPattern = song::kPatternCount - 1;
constexpr int kLowestOctave = 1;
constexpr int kHighestOctave = 8;
constexpr int kDefaultOctave = 3;
constexpr int kHighestNote = 96;
constexpr int kKeysPerOctave = 12;

// What the editor does after a key of the pattern mode.
enum class Next { kPass, kHeader, kOrderColumn, kDone };

int CursorRow(const PatternEditorState& editor) { return editor.PatternScroll + editor.CursorLine; }

uint8_t* CursorCell(Tracker& tracker) {
  const PatternEditorState& editor = tracker.pattern_editor;
  song::Pattern& pattern = tracker.song.Patterns[editor.CurrentPattern];
  return &pattern[song::CellOffset(CursorRow(editor), editor.CursorChannel)];
}

void DrawCursorCell(Tracker& tracker) {
  DrawCell(tracker, tracker.pattern_editor.CursorChannel, tracker.pattern_editor.CursorLine);
}

void DrawHeader(Tracker& tracker) {
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 3, 2,
                  "Pattern #" + screen::NumberText(tracker.pattern_editor.CurrentPattern) + "   ");
  screen::PrintAt(tracker, 3, 71, "Octave #" + screen::NumberText(tracker.CurrentOctave));
}

void ShowCursor(Tracker& tracker) {
  const PatternEditorState& editor = tracker.pattern_editor;
  platform::TextScreen& vga = tracker.screen();
  vga.SetCursorShape(0, 6);
  vga.SetCursor(8 + editor.CursorLine,
                7 * editor.CursorChannel + (editor.CursorField == 0 ? 9 : 13));
  vga.SetCursorVisible(true);
}

void MoveDown(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (++editor.CursorLine > kLastLine) {
    editor.CursorLine = kLastLine;
    ++editor.PatternScroll;
    DrawPatternRows(tracker);
  }
}

void MoveRight(PatternEditorState& editor) {
  if (++editor.CursorField < 2) return;
  editor.CursorField = 0;
  if (++editor.CursorChannel > kLastChannel) {
    editor.CursorChannel = kLastChannel;
    editor.CursorField = 1;
  }
}

void MoveLeft(PatternEditorState& editor) {
  if (--editor.CursorField >= 0) return;
  editor.CursorField = 1;
  if (--editor.CursorChannel < 0) {
    editor.CursorChannel = 0;
    editor.CursorField = 0;
  }
}

// A note key: the lower twelve keys play in CurrentOctave, the upper ten an octave
// above. A key whose note would lie above B-8 is ignored, as keys that pass a limit are.
void EnterNote(Tracker& tracker, int position) {
  PatternEditorState& editor = tracker.pattern_editor;
  int octave = tracker.CurrentOctave;
  if (position > kKeysPerOctave) {
    position -= kKeysPerOctave;
    ++octave;
  }
  const int note = kKeysPerOctave * octave + position - kKeysPerOctave;
  if (note > kHighestNote) return;
  CursorCell(tracker)[0] = static_cast<uint8_t>(note);
  DrawCursorCell(tracker);
  // On the last row the cursor stays, but the rows are still redrawn.
  if (++editor.CursorLine > kLastLine) {
    editor.CursorLine = kLastLine;
    if (editor.PatternScroll < kLastScroll) ++editor.PatternScroll;
    DrawPatternRows(tracker);
  }
}

// The typed digit becomes the low digit and the former low digit the high one, so two
// digits typed in a row set the byte.
void EnterEffectDigit(Tracker& tracker, int digit) {
  uint8_t& effect = CursorCell(tracker)[1];
  effect = static_cast<uint8_t>(16 * (effect % 16) + digit);
  DrawCursorCell(tracker);
}

void CopyCell(song::Pattern& pattern, int from_row, int to_row, int channel) {
  pattern[song::CellOffset(to_row, channel)] = pattern[song::CellOffset(from_row, channel)];
  pattern[song::CellOffset(to_row, channel) + 1] = pattern[song::CellOffset(from_row, channel) + 1];
}

void ClearCell(song::Pattern& pattern, int row, int channel) {
  pattern[song::CellOffset(row, channel)] = 0;
  pattern[song::CellOffset(row, channel) + 1] = 0;
}

enum class RowEdit { kInsert, kDelete };

// Insert: the rows from the cursor on move down one place, the last row is lost and the
// cursor row is blanked. Delete: the rows below the cursor move up onto it and the last
// row is blanked. In the cursor channel, or in all nine; the song goes on between
// channels.
void EditRows(Tracker& tracker, RowEdit edit, bool all_channels) {
  const PatternEditorState& editor = tracker.pattern_editor;
  song::Pattern& pattern = tracker.song.Patterns[editor.CurrentPattern];
  const int first = all_channels ? 0 : editor.CursorChannel;
  const int last = all_channels ? kLastChannel : editor.CursorChannel;
  const int cursor_row = CursorRow(editor);
  for (int c = first; c <= last; ++c) {
    if (edit == RowEdit::kInsert) {
      for (int r = kLastRow; r > cursor_row; --r) CopyCell(pattern, r - 1, r, c);
      ClearCell(pattern, cursor_row, c);
    } else {
      for (int r = cursor_row; r < kLastRow; ++r) CopyCell(pattern, r + 1, r, c);
      ClearCell(pattern, kLastRow, c);
    }
    shell::PollPlayback(tracker);
  }
  DrawPatternRows(tracker);
}

// Position 1-22 of a one-character key in the piano key map, 0 for other keys.
int PianoKeyPosition(const Tracker& tracker, const std::string& key) {
  if (key.size() != 1) return 0;
  const size_t found = tracker.texts.PianoKeyMap.find(key[0]);
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

// Value 0-15 of a one-character hexadecimal digit key, -1 for other keys.
int HexDigitValue(const Tracker& tracker, const std::string& key) {
  if (key.size() != 1) return -1;
  const size_t found = tracker.texts.HexDigits.find(key[0]);
  return found == std::string::npos ? -1 : static_cast<int>(found);
}

// The keys of the pattern mode, tested in this order: Shift+I and Shift+P come before
// the note keys I and P, and Shift+0 and Shift+. (what the keypad's Ins and Del give
// with Shift held) insert and delete rows before they could enter or blank anything.
Next ActOnKey(Tracker& tracker, const std::string& key, bool shift, int& leave_for) {
  PatternEditorState& editor = tracker.pattern_editor;
  const int row = CursorRow(editor);
  const auto is = [&](char character) { return IsCharacterKey(key, character); };
  const auto is_extended = [&](uint8_t scan) { return IsExtendedKey(key, scan); };

  if (is('I') && shift) {
    CursorCell(tracker)[0] = song::kSetInstrumentNote;
    DrawPatternRows(tracker);
  } else if (is('P') && shift) {
    CursorCell(tracker)[0] = song::kPauseNote;
    CursorCell(tracker)[1] = 0;
    DrawPatternRows(tracker);
  } else if (is(' ') || (is('.') && !shift)) {
    CursorCell(tracker)[editor.CursorField] = 0;
    DrawCursorCell(tracker);
    if (row != kLastRow) MoveDown(tracker);
  } else if (is('*')) {
    if (tracker.CurrentOctave < kHighestOctave) {
      ++tracker.CurrentOctave;
      return Next::kHeader;
    }
  } else if (is('/')) {
    if (tracker.CurrentOctave > kLowestOctave) {
      --tracker.CurrentOctave;
      return Next::kHeader;
    }
  } else if (is(kEscKey)) {
    return Next::kDone;
  } else if (is_extended(kScanHome)) {
    if (row != 0) {
      editor.CursorLine = 0;
      editor.PatternScroll = 0;
      DrawPatternRows(tracker);
    }
  } else if (is_extended(kScanEnd)) {
    if (row != kLastRow) {
      editor.CursorLine = kLastLine;
      editor.PatternScroll = kLastScroll;
      DrawPatternRows(tracker);
    }
  } else if (is_extended(kScanUp)) {
    if (row != 0 && --editor.CursorLine < 0) {
      editor.CursorLine = 0;
      --editor.PatternScroll;
      DrawPatternRows(tracker);
    }
  } else if (is_extended(kScanDown)) {
    if (row != kLastRow) MoveDown(tracker);
  } else if (is_extended(kScanRight)) {
    MoveRight(editor);
  } else if (is_extended(kScanLeft)) {
    MoveLeft(editor);
  } else if (is_extended(kScanPgUp)) {
    if (editor.PatternScroll != 0) {
      editor.PatternScroll = 0;
      DrawPatternRows(tracker);
    }
  } else if (is_extended(kScanPgDn)) {
    if (editor.PatternScroll != kLastScroll) {
      editor.PatternScroll = kLastScroll;
      DrawPatternRows(tracker);
    }
  } else if (is_extended(kScanIns) || (is('0') && shift)) {
    EditRows(tracker, RowEdit::kInsert, shift);
  } else if (is_extended(kScanDel) || (is('.') && shift)) {
    EditRows(tracker, RowEdit::kDelete, shift);
  } else if (is('+')) {
    if (editor.CurrentPattern < kLastPattern) {
      ++editor.CurrentPattern;
      DrawPatternRows(tracker);
      return Next::kHeader;
    }
  } else if (is('-')) {
    if (editor.CurrentPattern > 0) {
      --editor.CurrentPattern;
      DrawPatternRows(tracker);
      return Next::kHeader;
    }
  } else if (const int position = PianoKeyPosition(tracker, key);
             position != 0 && editor.CursorField == 0 && !shift) {
    EnterNote(tracker, position);
  } else if (const int digit = HexDigitValue(tracker, key); digit >= 0 && editor.CursorField == 1) {
    EnterEffectDigit(tracker, digit);
  } else if (is(kTabKey)) {
    return Next::kOrderColumn;
  } else if (const int command = LeaveCommandFor(key);
             command != 0 && command != kPatternEditorCommand) {
    leave_for = command;
    return Next::kDone;
  } else {
    shell::PlayOrStopKey(tracker, key);
  }
  return Next::kPass;
}

// One pass of the pattern mode: a loop with a text cursor, so it polls before it reads
// (see screen::NextKey).
Next PatternPass(Tracker& tracker, int& leave_for) {
  shell::PollPlayback(tracker);
  ShowCursor(tracker);
  std::string key = screen::PollKey(tracker);
  // Only ordinary keys are upper-cased: the scan code of an extended key stays as it
  // is, or Ctrl+Left (0,115) would turn into Del (0,83).
  if (key.size() == 1) key = screen::UpperCase(key);
  // The shift flags are read after the key so that they belong to it: front-ends that
  // cannot see the Shift keys derive the flags from the key last read.
  const uint8_t flags = tracker.platform.keyboard->ShiftFlags();
  const bool shift = (flags & (platform::kShiftRight | platform::kShiftLeft)) != 0;
  return ActOnKey(tracker, key, shift, leave_for);
}

}  // namespace

void PatternEditor(Tracker& tracker) {
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  DrawScreenLayout(tracker, kPatternEditorLayout);
  DrawOrderColumn(tracker);
  DrawPatternRows(tracker);
  if (tracker.CurrentOctave == 0) tracker.CurrentOctave = kDefaultOctave;

  int leave_for = 0;
  Next next = Next::kHeader;
  while (next != Next::kDone) {
    switch (next) {
      case Next::kHeader:
        DrawHeader(tracker);
        next = Next::kPass;
        break;
      case Next::kOrderColumn:
        leave_for = OrderColumnMode(tracker);
        next = leave_for != 0 ? Next::kDone : Next::kHeader;
        break;
      default:
        next = PatternPass(tracker, leave_for);
        break;
    }
  }
  CloseEditor(tracker, leave_for);
}

}  // namespace wavelorn::patterns

namespace wavelorn::shell {

void PatternEditor(Tracker& tracker) { patterns::PatternEditor(tracker); }

}  // namespace wavelorn::shell

namespace wavelorn::shell {

// A newly loaded song opens at the top of its first pattern.
void ResetPatternView(Tracker& tracker) {
  patterns::PatternEditorState& editor = tracker.pattern_editor;
  editor.CurrentPattern = 0;
  editor.CursorLine = 0;
  editor.PatternScroll = 0;
}

}  // namespace wavelorn::shell
