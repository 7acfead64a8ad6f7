#include "tracker/instruments/instrument_library.h"

#include <string>

#include "platform/text_screen.h"
#include "song/commands/commands.h"
#include "tracker/instruments/bank_picker.h"
#include "tracker/instruments/key_note.h"
#include "tracker/instruments/naming.h"
#include "tracker/instruments/register_editor.h"
#include "tracker/screen/editor_keys.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/layouts.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

using namespace screen::keys;

constexpr int kLibraryLayout = 4;
constexpr int kLines = 30;
constexpr int kFirstLineRow = 15;  // line r stands on row 14 + r
constexpr int kNumberColumn = 30;
constexpr int kNameColumn = 34;
constexpr uint8_t kScanAltE = AltLetterScan('E');
constexpr uint8_t kScanAltD = AltLetterScan('D');
constexpr int kEmptyMessageColour = 31;  // white, blinking
constexpr int kStatusRow = 50;

// Padding to one fixed length lets a short name cover a longer one printed earlier on the same
// cells.
std::string NameOf(const song::InstrumentBank& bank, int entry) {
  std::string name = entry < song::kBankSlots ? bank.BankNames[entry] : std::string();
  name.resize(song::kBankNameLength, ' ');
  return name;
}

// The register editor starts and stops the song (F5, F8, a note key): the status line
// must come back as it stands now, not as it stood when the browser's screen was put
// aside.
void KeepStatusLine(Tracker& tracker, int saved_page) {
  platform::TextScreen& text = tracker.screen();
  for (int column = 1; column <= platform::kScreenColumns; ++column)
    text.At(saved_page, kStatusRow, column) = text.At(0, kStatusRow, column);
}

struct Browser {
  explicit Browser(Tracker& t) : tracker(t) {}
  Tracker& tracker;
  InstrumentEditorsState& state = tracker.instrument_editors;
  song::InstrumentBank& bank = tracker.bank;
  KeyNoteState notes;

  int Selected() const { return state.LibraryTop + state.LibraryRow; }
  int Row() const { return kFirstLineRow - 1 + state.LibraryRow; }
  // The reference leads straight into the library, so an assignment through it replaces the
  // entry's sound.
  song::Instrument& SelectedSound() { return bank.BankInstruments[Selected()]; }

  // The names are printed as they are, not as colour-coded texts: a "|" typed into a
  // name shows as itself.
  void DrawName(int foreground, int background) {
    screen::SetColours(tracker, foreground, background);
    screen::PrintAt(tracker, Row(), kNameColumn, NameOf(bank, Selected()));
  }
  void DrawHighlight() {
    DrawName(0, 7);
    screen::PrintCoded(tracker, 12, 2,
                       "|70Octave:|F0 " + screen::NumberText(tracker.CurrentOctave));
    // The trailing blank wipes a digit the count had before it lost one.
    screen::PrintCoded(tracker, 13, 2,
                       "|70Instruments:|F0 " + screen::NumberText(bank.BankCount) + " ");
    notes.ReloadPending = true;
  }
  void DrawList() {
    for (int r = 1; r <= kLines; ++r) {
      const int entry = state.LibraryTop + r;
      screen::SetColours(tracker, 15, 0);
      screen::PrintAt(tracker, kFirstLineRow - 1 + r, kNumberColumn,
                      screen::RightAligned(entry, 3) + " ");
      screen::SetColours(tracker, 11, 0);
      screen::PrintAt(tracker, kFirstLineRow - 1 + r, kNameColumn, NameOf(bank, entry));
      screen::PollPlayback(tracker);
    }
    DrawHighlight();
  }
  void Up() {
    DrawName(11, 0);
    if (--state.LibraryRow == 0) {
      state.LibraryRow = 1;
      --state.LibraryTop;
      DrawList();
    }
    DrawHighlight();
  }
  void Down() {
    DrawName(11, 0);
    if (++state.LibraryRow > kLines) {
      state.LibraryRow = kLines;
      ++state.LibraryTop;
      DrawList();
    }
    DrawHighlight();
  }
  void EditSound() {
    notes.ReloadPending = true;
    screen::CopyPage(tracker, 0, screen::kMessageSavePage);
    song::Instrument copy = SelectedSound();
    std::string name = NameOf(bank, Selected());
    screen::CleanText(name);
    const std::string open =
        "Open: library entry " + std::to_string(Selected()) + (name.empty() ? "" : ", " + name);
    RegisterEditor(tracker, copy, open);
    SelectedSound() = copy;
    KeepStatusLine(tracker, screen::kMessageSavePage);
    screen::CopyPage(tracker, screen::kMessageSavePage, 0);
    song::commands::SaveBank(tracker);
    NameInstruments(tracker);
    DrawHighlight();
  }
  void Rename() {
    std::string& text = tracker.keys.InputText;
    screen::SetColours(tracker, 0, 7);
    screen::PrintAt(tracker, Row(), kNameColumn, NameOf(bank, Selected()) + "  ");
    text = NameOf(bank, Selected());
    screen::CleanText(text);
    screen::EditField(tracker, Row(), kNameColumn, static_cast<int>(song::kBankNameLength), 0, 7);
    const bool escaped = text == std::string(1, kEscKey);
    // Wipes the field and the two cells behind the name that the edit coloured.
    std::string shown = escaped ? std::string() : text;
    shown.resize(song::kBankNameLength + 2, ' ');
    screen::SetColours(tracker, 11, 0);
    screen::PrintAt(tracker, Row(), kNameColumn, shown);
    if (!text.empty() && !escaped) {
      std::string name = text;
      name.resize(song::kBankNameLength, ' ');
      bank.BankNames[Selected()] = name;
      song::commands::SaveBank(tracker);
    }
    DrawHighlight();
  }
  // True when the library is empty afterwards.
  bool Delete() {
    notes.ReloadPending = true;
    const int count = bank.BankCount;
    for (int i = Selected(); i < count; ++i) {
      bank.BankNames[i] = bank.BankNames[i + 1];
      bank.BankInstruments[i] = bank.BankInstruments[i + 1];
    }
    bank.BankInstruments[count].fill(0);
    bank.BankNames[count] = std::string(song::kBankNameLength, '\0');
    --bank.BankCount;
    song::commands::SaveBank(tracker);
    if (bank.BankCount == 0) return true;
    if (Selected() > bank.BankCount && --state.LibraryRow == 0) {
      state.LibraryRow = 1;
      --state.LibraryTop;
    }
    DrawList();
    return false;
  }
};

// The command a key leaves the browser for, 0 for none: the function keys of the
// other editors and of loading a song.
int LeaveCommandFor(const std::string& key) {
  const int command = screen::LeaveCommandFor(key);
  return command == kInstrumentLibraryCommand ? 0 : command;
}

}  // namespace

void InstrumentLibrary(Tracker& tracker) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kNotes);
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  screen::DrawScreenLayout(tracker, kLibraryLayout);
  if (tracker.bank.BankCount == 0) {
    screen::SetColours(tracker, kEmptyMessageColour, 0);
    screen::PrintAt(tracker, 16, 2, "There are no instruments in the bank file!!");
    screen::WaitKey(tracker);
    screen::CloseEditor(tracker, 0);
    return;
  }
  Browser browser(tracker);
  InstrumentEditorsState& state = tracker.instrument_editors;
  if (state.LibraryRow == 0) state.LibraryRow = 1;
  KeepOnAnEntry(state.LibraryRow, state.LibraryTop, tracker.bank.BankCount);
  browser.DrawList();
  int leave_for = 0;
  for (;;) {
    // Keys are compared as typed here: the note letters sound only as capitals.
    const std::string key = screen::NextKey(tracker);
    if (IsCharacterKey(key, kEnterKey)) {
      browser.EditSound();
    } else if (ChangeOctave(tracker, key)) {
      browser.DrawHighlight();
    } else if (IsCharacterKey(key, kEscKey)) {
      break;
    } else if (IsExtendedKey(key, kScanUp)) {
      if (browser.Selected() != 1) browser.Up();
    } else if (IsExtendedKey(key, kScanDown)) {
      if (browser.Selected() != tracker.bank.BankCount) browser.Down();
    } else if (const int position = PianoKeyPosition(tracker, key); position != 0) {
      if (!IsSilent(browser.SelectedSound()))
        KeyNote(tracker, browser.notes, browser.SelectedSound(), position);
    } else if (screen::IsMidiNoteKey(key)) {
      MidiKeyNote(tracker, browser.notes, browser.SelectedSound(), key);
    } else if (IsExtendedKey(key, kScanAltE)) {
      browser.Rename();
    } else if (screen::IsHelpKey(key)) {
      screen::ShowHelp(tracker, screen::HelpPage::kInstrumentLibrary);
    } else if (IsExtendedKey(key, kScanAltD)) {
      if (browser.Delete()) break;
    } else if (const int command = LeaveCommandFor(key); command != 0) {
      leave_for = command;
      break;
    } else {
      PlayOrStopKey(tracker, browser.notes, key);
    }
  }
  screen::CloseEditor(tracker, leave_for);
}

}  // namespace wavelorn::instruments
