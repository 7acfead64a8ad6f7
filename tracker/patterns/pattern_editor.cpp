#include "tracker/patterns/pattern_editor.h"

#include <string>

#include "platform/keyboard.h"
#include "tracker/patterns/blocks.h"
#include "tracker/patterns/edit_history.h"
#include "tracker/patterns/pattern_display.h"
#include "tracker/patterns/play_and_follow.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/layouts.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {

using namespace screen::keys;

namespace {

constexpr int kPatternEditorLayout = 1;
constexpr int kLastLine = 31;
constexpr int kLastPattern = song::kPatternCount - 1;
constexpr int kLowestOctave = 1;
constexpr int kHighestOctave = 8;
constexpr int kDefaultOctave = 3;
constexpr int kKeysPerOctave = 12;

// What the editor does after a key of the pattern mode.
enum class Next { kPass, kHeader, kOrderColumn, kDone };

uint8_t* CursorCell(Tracker& tracker) {
  const PatternEditorState& editor = tracker.pattern_editor;
  song::Pattern& pattern = tracker.song.Patterns[editor.CurrentPattern];
  return &pattern[song::CellOffset(CursorRow(editor), editor.CursorChannel)];
}

void DrawCursorCell(Tracker& tracker) {
  DrawCell(tracker, tracker.pattern_editor.CursorChannel, tracker.pattern_editor.CursorLine);
}

}  // namespace

void DrawPatternHeader(Tracker& tracker) {
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 3, 2,
                  "Pattern #" + screen::NumberText(tracker.pattern_editor.CurrentPattern) + "   ");
  screen::PrintAt(tracker, 3, 71, "Octave #" + screen::NumberText(tracker.CurrentOctave));
}

namespace {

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

}  // namespace

void EnterNoteByte(Tracker& tracker, int note) {
  PatternEditorState& editor = tracker.pattern_editor;
  CursorCell(tracker)[0] = static_cast<uint8_t>(note);
  DrawCursorCell(tracker);
  // On the last row the cursor stays, but the rows are still redrawn.
  if (++editor.CursorLine > kLastLine) {
    editor.CursorLine = kLastLine;
    if (editor.PatternScroll < kLastScroll) ++editor.PatternScroll;
    DrawPatternRows(tracker);
  }
}

namespace {

// A note key: the lower twelve keys play in CurrentOctave, the upper ten an octave
// above. A key whose note would lie above B-8 is ignored, as keys that pass a limit are.
void EnterNote(Tracker& tracker, int position) {
  int octave = tracker.CurrentOctave;
  if (position > kKeysPerOctave) {
    position -= kKeysPerOctave;
    ++octave;
  }
  const int note = kKeysPerOctave * octave + position - kKeysPerOctave;
  if (note > song::kHighestNote) return;
  EnterNoteByte(tracker, note);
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
      for (int row = kLastRow; row > cursor_row; --row) CopyCell(pattern, row - 1, row, c);
      ClearCell(pattern, cursor_row, c);
    } else {
      for (int row = cursor_row; row < kLastRow; ++row) CopyCell(pattern, row + 1, row, c);
      ClearCell(pattern, kLastRow, c);
    }
    screen::PollPlayback(tracker);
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

// A key of the pattern mode as read, and whether Shift was held with it.
struct KeyPress {
  const std::string& key;
  bool shift;
};

// Matchers of the key table.
template <char kCharacter>
bool Character(const Tracker&, const KeyPress& press) {
  return IsCharacterKey(press.key, kCharacter);
}
template <char kCharacter>
bool ShiftedCharacter(const Tracker&, const KeyPress& press) {
  return press.shift && IsCharacterKey(press.key, kCharacter);
}
template <uint8_t kScan>
bool Extended(const Tracker&, const KeyPress& press) {
  return IsExtendedKey(press.key, kScan);
}
// Space, and "." without Shift (with Shift it is the keypad's Del).
bool BlankKey(const Tracker&, const KeyPress& press) {
  return IsCharacterKey(press.key, ' ') || (IsCharacterKey(press.key, '.') && !press.shift);
}
// Ins, and Shift+0: what the keypad's Ins gives with Shift held.
bool InsertKey(const Tracker&, const KeyPress& press) {
  return IsExtendedKey(press.key, kScanIns) || (IsCharacterKey(press.key, '0') && press.shift);
}
// Del, and Shift+.: what the keypad's Del gives with Shift held.
bool DeleteKey(const Tracker&, const KeyPress& press) {
  return IsExtendedKey(press.key, kScanDel) || (IsCharacterKey(press.key, '.') && press.shift);
}
bool NoteKey(const Tracker& tracker, const KeyPress& press) {
  return PianoKeyPosition(tracker, press.key) != 0 && tracker.pattern_editor.CursorField == 0 &&
         !press.shift;
}
bool EffectDigitKey(const Tracker& tracker, const KeyPress& press) {
  return HexDigitValue(tracker, press.key) >= 0 && tracker.pattern_editor.CursorField == 1;
}
bool LeaveCommandKey(const Tracker&, const KeyPress& press) {
  const int command = screen::LeaveCommandFor(press.key);
  return command != 0 && command != kPatternEditorCommand;
}

// Handlers of the key table. A key whose limit is reached matches and does nothing.
Next MarkInstrumentCell(Tracker& tracker, const KeyPress&, int&) {
  CursorCell(tracker)[0] = song::kSetInstrumentNote;
  DrawPatternRows(tracker);
  return Next::kPass;
}
Next MarkPauseCell(Tracker& tracker, const KeyPress&, int&) {
  CursorCell(tracker)[0] = song::kPauseNote;
  CursorCell(tracker)[1] = 0;
  DrawPatternRows(tracker);
  return Next::kPass;
}
Next BlankField(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  CursorCell(tracker)[editor.CursorField] = 0;
  DrawCursorCell(tracker);
  if (CursorRow(editor) != kLastRow) MoveDown(tracker);
  return Next::kPass;
}
Next OctaveUp(Tracker& tracker, const KeyPress&, int&) {
  if (tracker.CurrentOctave >= kHighestOctave) return Next::kPass;
  ++tracker.CurrentOctave;
  return Next::kHeader;
}
Next OctaveDown(Tracker& tracker, const KeyPress&, int&) {
  if (tracker.CurrentOctave <= kLowestOctave) return Next::kPass;
  --tracker.CurrentOctave;
  return Next::kHeader;
}
Next Close(Tracker&, const KeyPress&, int&) { return Next::kDone; }
Next ToFirstRow(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (CursorRow(editor) == 0) return Next::kPass;
  editor.CursorLine = 0;
  editor.PatternScroll = 0;
  DrawPatternRows(tracker);
  return Next::kPass;
}
Next ToLastRow(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (CursorRow(editor) == kLastRow) return Next::kPass;
  editor.CursorLine = kLastLine;
  editor.PatternScroll = kLastScroll;
  DrawPatternRows(tracker);
  return Next::kPass;
}
Next RowUp(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (CursorRow(editor) != 0 && --editor.CursorLine < 0) {
    editor.CursorLine = 0;
    --editor.PatternScroll;
    DrawPatternRows(tracker);
  }
  return Next::kPass;
}
Next RowDown(Tracker& tracker, const KeyPress&, int&) {
  if (CursorRow(tracker.pattern_editor) != kLastRow) MoveDown(tracker);
  return Next::kPass;
}
Next FieldRight(Tracker& tracker, const KeyPress&, int&) {
  MoveRight(tracker.pattern_editor);
  return Next::kPass;
}
Next FieldLeft(Tracker& tracker, const KeyPress&, int&) {
  MoveLeft(tracker.pattern_editor);
  return Next::kPass;
}
Next ToTopHalf(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (editor.PatternScroll == 0) return Next::kPass;
  editor.PatternScroll = 0;
  DrawPatternRows(tracker);
  return Next::kPass;
}
Next ToBottomHalf(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (editor.PatternScroll == kLastScroll) return Next::kPass;
  editor.PatternScroll = kLastScroll;
  DrawPatternRows(tracker);
  return Next::kPass;
}
// With Shift held the rows move in all nine channels.
Next InsertRow(Tracker& tracker, const KeyPress& press, int&) {
  EditRows(tracker, RowEdit::kInsert, press.shift);
  return Next::kPass;
}
Next DeleteRow(Tracker& tracker, const KeyPress& press, int&) {
  EditRows(tracker, RowEdit::kDelete, press.shift);
  return Next::kPass;
}
Next NextPattern(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (editor.CurrentPattern >= kLastPattern) return Next::kPass;
  ++editor.CurrentPattern;
  DrawPatternRows(tracker);
  return Next::kHeader;
}
Next PreviousPattern(Tracker& tracker, const KeyPress&, int&) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (editor.CurrentPattern <= 0) return Next::kPass;
  --editor.CurrentPattern;
  DrawPatternRows(tracker);
  return Next::kHeader;
}
Next TypeNote(Tracker& tracker, const KeyPress& press, int&) {
  EnterNote(tracker, PianoKeyPosition(tracker, press.key));
  return Next::kPass;
}
Next TypeEffectDigit(Tracker& tracker, const KeyPress& press, int&) {
  EnterEffectDigit(tracker, HexDigitValue(tracker, press.key));
  return Next::kPass;
}
Next ToOrderColumn(Tracker&, const KeyPress&, int&) { return Next::kOrderColumn; }
// Keys the table above leaves unbound: Ctrl+Z, Ctrl+Y and notes from a MIDI keyboard.
template <HistoryKey kKey>
bool History(const Tracker&, const KeyPress& press) {
  return HistoryKeyOf(press.key) == kKey;
}
template <HistoryKey kKey>
Next StepHistory(Tracker& tracker, const KeyPress&, int&) {
  return StepPatternHistory(tracker, kKey) ? Next::kHeader : Next::kPass;
}
bool MidiNote(const Tracker&, const KeyPress& press) { return screen::IsMidiNoteKey(press.key); }
Next PlayMidiNote(Tracker& tracker, const KeyPress& press, int&) {
  EnterMidiNote(tracker, *screen::MidiNoteByte(press.key));
  return Next::kPass;
}
bool FollowKey(const Tracker&, const KeyPress& press) { return IsFollowKey(press.key); }
Next SwitchFollow(Tracker& tracker, const KeyPress&, int&) {
  ToggleFollow(tracker);
  return Next::kPass;
}
bool HelpKey(const Tracker&, const KeyPress& press) { return screen::IsHelpKey(press.key); }
Next ShowPatternHelp(Tracker& tracker, const KeyPress&, int&) {
  screen::ShowHelp(tracker, screen::HelpPage::kPatternEditor);
  return Next::kPass;
}
Next PlayPatternHere(Tracker& tracker, const KeyPress&, int&) {
  PlayPatternFromCursor(tracker);
  return Next::kPass;
}
Next PlaySongHere(Tracker& tracker, const KeyPress&, int&) {
  PlaySongFromCursor(tracker, -1);
  return Next::kPass;
}
Next LeaveForCommand(Tracker&, const KeyPress& press, int& leave_for) {
  leave_for = screen::LeaveCommandFor(press.key);
  return Next::kDone;
}

struct KeyBinding {
  bool (*matches)(const Tracker& tracker, const KeyPress& press);
  Next (*act)(Tracker& tracker, const KeyPress& press, int& leave_for);
};

Next ActOnKey(Tracker& tracker, const std::string& key, bool shift, int& leave_for);

// Shift with a move key: the move the key makes alone, with the block mark behind it.
bool MarkingMove(const Tracker&, const KeyPress& press) {
  return IsMarkingMove(press.key, press.shift);
}
Next MoveMarking(Tracker& tracker, const KeyPress& press, int& leave_for) {
  StartMarking(tracker);
  const Next next = ActOnKey(tracker, press.key, false, leave_for);
  StretchMark(tracker);
  return next;
}
bool BlockKey(const Tracker&, const KeyPress& press) { return IsBlockKey(press.key); }
Next BlockAction(Tracker& tracker, const KeyPress& press, int&) {
  ActOnBlockKey(tracker, press.key);
  return Next::kPass;
}

// The keys of the pattern mode, tried in this order; the first that matches acts.
// Shift+I and Shift+P come before the note keys I and P, and Shift+0 and Shift+. (the
// keypad's Ins and Del with Shift held) insert and delete rows before they could enter
// or blank anything.
constexpr KeyBinding kPatternModeKeys[] = {
    {ShiftedCharacter<'I'>, MarkInstrumentCell},
    {ShiftedCharacter<'P'>, MarkPauseCell},
    {BlankKey, BlankField},
    {Character<'*'>, OctaveUp},
    {Character<'/'>, OctaveDown},
    {Character<kEscKey>, Close},
    {MarkingMove, MoveMarking},
    {Extended<kScanHome>, ToFirstRow},
    {Extended<kScanEnd>, ToLastRow},
    {Extended<kScanUp>, RowUp},
    {Extended<kScanDown>, RowDown},
    {Extended<kScanRight>, FieldRight},
    {Extended<kScanLeft>, FieldLeft},
    {Extended<kScanPgUp>, ToTopHalf},
    {Extended<kScanPgDn>, ToBottomHalf},
    {InsertKey, InsertRow},
    {DeleteKey, DeleteRow},
    {Character<'+'>, NextPattern},
    {Character<'-'>, PreviousPattern},
    {NoteKey, TypeNote},
    {EffectDigitKey, TypeEffectDigit},
    {Character<kTabKey>, ToOrderColumn},
    {LeaveCommandKey, LeaveForCommand},
    {History<HistoryKey::kUndo>, StepHistory<HistoryKey::kUndo>},
    {History<HistoryKey::kRedo>, StepHistory<HistoryKey::kRedo>},
    {MidiNote, PlayMidiNote},
    {Extended<kScanF6>, PlayPatternHere},
    {Extended<kScanF7>, PlaySongHere},
    {FollowKey, SwitchFollow},
    {HelpKey, ShowPatternHelp},
    {BlockKey, BlockAction},
};

// The keys a terminal can deliver for insert and delete in all nine channels, read as
// the keys they stand for. Terminals keep Shift+Ins for pasting and send Shift+0 and
// Shift+. as ")" and ">", the characters those keys type: ")" and ">" act as the
// keypad's Shift+0 and Shift+., Ctrl+Ins and Alt+Ins as Shift+Ins.
KeyPress WithAllChannelsAliases(const std::string& key, bool shift) {
  static const std::string kZero = "0";
  static const std::string kPoint = ".";
  static const std::string kIns = platform::ExtendedKey(kScanIns);
  if (IsCharacterKey(key, ')')) return {kZero, true};
  if (IsCharacterKey(key, '>')) return {kPoint, true};
  if (IsExtendedKey(key, kScanCtrlIns) || IsExtendedKey(key, kScanAltIns)) return {kIns, true};
  return {key, shift};
}

// Any other key may still be F5 or F8.
Next ActOnKey(Tracker& tracker, const std::string& key, bool shift, int& leave_for) {
  const KeyPress press = WithAllChannelsAliases(key, shift);
  for (const KeyBinding& binding : kPatternModeKeys)
    if (binding.matches(tracker, press)) return binding.act(tracker, press, leave_for);
  screen::PlayOrStopKey(tracker, key);
  return Next::kPass;
}

// One pass of the pattern mode: a loop with a text cursor, so it polls before it reads
// (see screen::NextKey).
Next PatternPass(Tracker& tracker, int& leave_for) {
  screen::PollPlayback(tracker);
  if (FollowPlayback(tracker)) DrawPatternHeader(tracker);
  ShowCursor(tracker);
  std::string key = screen::PollKey(tracker);
  // Only ordinary keys are upper-cased: the scan code of an extended key stays as it
  // is, or Ctrl+Left (0,115) would turn into Del (0,83).
  if (key.size() == 1) key = screen::UpperCase(key);
  // The shift flags are read after the key so that they belong to it: front-ends that
  // cannot see the Shift keys derive the flags from the key last read.
  const uint8_t flags = tracker.platform.keyboard->ShiftFlags();
  const bool shift = (flags & (platform::kShiftRight | platform::kShiftLeft)) != 0;
  WatchScrollLock(tracker, flags);
  // Each key that changes the pattern is one step of the history; Ctrl+Z and Ctrl+Y
  // walk it and are none.
  if (key.empty() || HistoryKeyOf(key) != HistoryKey::kNone)
    return ActOnKey(tracker, key, shift, leave_for);
  if (!screen::IsMidiNoteKey(key)) EndChord(tracker);
  PatternEditMark mark;
  MarkPatternEdit(tracker, mark);
  const Next next = ActOnKey(tracker, key, shift, leave_for);
  RecordPatternEdit(tracker, mark);
  return next;
}

}  // namespace

void PatternEditor(Tracker& tracker) {
  // The order column included: its digits, "+" and "-" are where they are either way.
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kNotes);
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  StartFollowVisit(tracker);
  screen::DrawScreenLayout(tracker, kPatternEditorLayout);
  DrawOrderColumn(tracker);
  DrawPatternRows(tracker);
  if (tracker.CurrentOctave == 0) tracker.CurrentOctave = kDefaultOctave;

  int leave_for = 0;
  Next next = Next::kHeader;
  while (next != Next::kDone) {
    switch (next) {
      case Next::kHeader:
        DrawPatternHeader(tracker);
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
  screen::CloseEditor(tracker, leave_for);
}

}  // namespace wavelorn::patterns
