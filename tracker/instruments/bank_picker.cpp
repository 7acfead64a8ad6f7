#include "tracker/instruments/bank_picker.h"

#include <algorithm>
#include <string>

#include "tracker/instruments/key_note.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

using namespace screen::keys;

constexpr int kLines = 13;
constexpr int kFrameRow = 17;
constexpr int kFrameColumn = 30;
constexpr int kFrameWidth = 20;

// Entry numbers can run past the last slot when the window stands near the end of a full library,
// so such lines get blanks instead of a read outside the array.
std::string NameOf(const song::InstrumentBank& bank, int entry) {
  std::string name = entry < song::kBankSlots ? bank.BankNames[entry] : std::string();
  name.resize(song::kBankNameLength, ' ');
  return name;
}

void DrawFrame(Tracker& tracker) {
  screen::SetColours(tracker, 14, 2);
  screen::DrawDoubleFrame(tracker, kFrameRow, kFrameColumn, kFrameWidth, kLines);
}

void DrawLine(Tracker& tracker, int line, int foreground, int background) {
  const int entry = tracker.instrument_editors.BankPickerTop + line;
  screen::SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, kFrameRow + line, kFrameColumn + 1,
                  screen::RightAligned(entry, 3) + " " + NameOf(tracker.bank, entry) + " ");
}

void DrawLines(Tracker& tracker) {
  for (int line = 1; line <= kLines; ++line) DrawLine(tracker, line, 7, 2);
}

}  // namespace

void KeepOnAnEntry(int& row, int& top, int count) {
  if (count < 1 || top + row <= count) return;
  top = std::max(0, count - row);
  row = count - top;
}

bool BankPicker(Tracker& tracker, song::Instrument& instrument) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  InstrumentEditorsState& state = tracker.instrument_editors;
  const int count = tracker.bank.BankCount;
  screen::CopyPage(tracker, 0, screen::kDialogSavePage);
  if (state.BankPickerRow == 0) state.BankPickerRow = 1;
  KeepOnAnEntry(state.BankPickerRow, state.BankPickerTop, count);
  DrawFrame(tracker);
  DrawLines(tracker);
  // An empty library has no entry to offer: the lines stay unhighlighted and Enter
  // copies nothing.
  const auto highlight = [&] {
    if (count > 0) DrawLine(tracker, state.BankPickerRow, 0, 7);
  };
  highlight();
  bool copied = false;
  for (;;) {
    const std::string key = screen::NextKey(tracker);
    // Entries count from 1, so this value indexes BankInstruments directly and the arrow keys stop
    // at 1 and at count.
    const int selected = state.BankPickerTop + state.BankPickerRow;
    if (IsCharacterKey(key, kEscKey)) break;
    if (IsExtendedKey(key, kScanUp) && count > 0 && selected != 1) {
      DrawLine(tracker, state.BankPickerRow, 7, 2);
      if (--state.BankPickerRow == 0) {
        state.BankPickerRow = 1;
        --state.BankPickerTop;
        DrawLines(tracker);
      }
      highlight();
    } else if (IsExtendedKey(key, kScanDown) && count > 0 && selected != count) {
      DrawLine(tracker, state.BankPickerRow, 7, 2);
      if (++state.BankPickerRow > kLines) {
        state.BankPickerRow = kLines;
        ++state.BankPickerTop;
        DrawLines(tracker);
      }
      highlight();
    } else if (IsCharacterKey(key, kEnterKey)) {
      if (count > 0) {
        instrument = tracker.bank.BankInstruments[selected];
        copied = true;
      }
      break;
    }
  }
  screen::CopyPage(tracker, screen::kDialogSavePage, 0);
  return copied;
}

}  // namespace wavelorn::instruments
