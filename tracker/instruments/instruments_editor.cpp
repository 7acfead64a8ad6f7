#include "tracker/instruments/instruments_editor.h"

#include <string>

#include "song/commands/commands.h"
#include "tracker/instruments/bank_picker.h"
#include "tracker/instruments/file_picker.h"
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

constexpr int kInstrumentsEditorLayout = 3;
constexpr int kListed = kNamedInstruments;  // 0-63
constexpr int kPerColumn = 32;
constexpr int kFirstListRow = 14;
constexpr char kInUseMarker = '\xFA';
constexpr uint8_t kScanAltS = AltLetterScan('S');
constexpr uint8_t kScanAltL = AltLetterScan('L');
constexpr uint8_t kScanAltR = AltLetterScan('R');
constexpr uint8_t kScanAltI = AltLetterScan('I');  // a sound from an instrument file
constexpr int kExistsColour = 28;  // light red, blinking
constexpr int kSavedColour = 26;   // light green, blinking
constexpr int kMessageRow = 22;
constexpr int kMessageColumn = 25;
const std::string kUnnamed = "Unnamed        ";

struct Place {
  int row;
  int column;  // of the shown name; the marker stands just before it
};

// Instruments 0-31 in the left column, 32-63 in the right one, on the same rows.
Place PlaceOf(int instrument) {
  // Instrument 1 stands on row 15, column 23, and instrument 33 on the same row in column 50.
  if (instrument < kPerColumn) return {instrument + kFirstListRow, 23};
  return {instrument - kPerColumn + kFirstListRow, 50};
}

void DrawName(Tracker& tracker, int instrument, int foreground, int background) {
  const Place place = PlaceOf(instrument);
  screen::SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, place.row, place.column,
                  tracker.naming.InstrumentDisplayNames[static_cast<size_t>(instrument)]);
}

void DrawMarkerAndName(Tracker& tracker, int instrument) {
  const Place place = PlaceOf(instrument);
  const bool empty =
      song::IsEmptyInstrument(tracker.song.InstrumentTable[static_cast<size_t>(instrument)]);
  screen::SetColours(tracker, 7, 0);
  // The marker takes the cell before the name, column 22 or 49, so redrawing a name alone leaves
  // it untouched.
  screen::PrintAt(tracker, place.row, place.column - 1, std::string(1, empty ? ' ' : kInUseMarker));
  DrawName(tracker, instrument, 7, 0);
}

void DrawList(Tracker& tracker) {
  for (int c = 0; c < kPerColumn; ++c) {
    screen::PollPlayback(tracker);
    screen::SetColours(tracker, 3, 0);
    screen::PrintAt(tracker, kFirstListRow + c, 20,
                    screen::RightAligned(c, 2) + std::string(25, ' ') +
                        screen::RightAligned(c + kPerColumn, 2));
    DrawMarkerAndName(tracker, c);
    DrawMarkerAndName(tracker, c + kPerColumn);
  }
}

void DrawOctave(Tracker& tracker) {
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 12, 2, "Octave:");
  screen::SetColours(tracker, 15, 0);
  screen::Print(tracker, screen::NumberFormat(tracker.CurrentOctave));
}

struct Editor {
  explicit Editor(Tracker& t) : tracker(t) {}
  Tracker& tracker;
  int cursor = 0;
  KeyNoteState notes;

  song::Instrument& Highlighted() {
    return tracker.song.InstrumentTable[static_cast<size_t>(cursor)];
  }
  void DrawHighlight() {
    DrawName(tracker, cursor, 2, 7);
    DrawOctave(tracker);
  }
  void MoveTo(int instrument) {
    DrawName(tracker, cursor, 7, 0);
    notes.ReloadPending = true;
    cursor = instrument;
    DrawHighlight();
  }
  void DrawWholeScreen() {
    screen::DrawScreenLayout(tracker, kInstrumentsEditorLayout);
    DrawList(tracker);
    notes.ReloadPending = true;
    DrawHighlight();
  }
  void EditSound() {
    song::Instrument copy = Highlighted();
    std::string name = tracker.naming.InstrumentDisplayNames[static_cast<size_t>(cursor)];
    screen::CleanText(name);
    const std::string open =
        "Open: song instrument " + std::to_string(cursor) + (name.empty() ? "" : ", " + name);
    RegisterEditor(tracker, copy, open);
    Highlighted() = copy;
    NameInstruments(tracker);
    DrawWholeScreen();
  }
  void LoadFromLibrary() {
    if (BankPicker(tracker, Highlighted())) {
      NameInstruments(tracker);
      notes.ReloadPending = true;
    }
    DrawHighlight();
  }
  void LoadFromFile() {
    if (InstrumentFilePicker(tracker, Highlighted())) {
      NameInstruments(tracker);
      DrawMarkerAndName(tracker, cursor);
    }
    // The chip may still hold a sound heard in the pop-up.
    notes.ReloadPending = true;
    DrawHighlight();
  }
  void SaveInLibrary();
};

// A message over the list until a key is pressed.
void ShowMessage(Tracker& tracker, int colour, const std::string& first,
                 const std::string& second) {
  screen::CopyPage(tracker, 0, screen::kDialogSavePage);
  screen::SetColours(tracker, colour, 2);
  screen::PrintAt(tracker, kMessageRow, kMessageColumn, first);
  if (!second.empty()) {
    // The blanks match the 34 characters of the longer first message, so a shorter second line
    // still sits on a bar of full width.
    screen::PrintAt(tracker, kMessageRow + 1, kMessageColumn, std::string(34, ' '));
    screen::PrintAt(tracker, kMessageRow + 1, kMessageColumn, second);
  }
  screen::WaitKey(tracker);
  screen::CopyPage(tracker, screen::kDialogSavePage, 0);
}

void Editor::SaveInLibrary() {
  song::InstrumentBank& bank = tracker.bank;
  const song::Instrument& sound = Highlighted();
  // A silent instrument or a full library makes the key do nothing, without a message.
  if (IsSilent(sound) || bank.BankCount >= song::kMaxBankEntries) return;
  for (int d = 1; d <= bank.BankCount; ++d) {
    // The first entry with the same sound ends the search, and its number goes into the message;
    // the library is left as it was.
    if (song::SameSound(sound, bank.BankInstruments[static_cast<size_t>(d)])) {
      ShowMessage(tracker, kExistsColour, "INSTRUMENT ALREADY EXIST IN BANK!!",
                  "    AS INSTRUMENT NUMBER" + screen::NumberFormat(d));
      return;
    }
  }
  // Entries count from 1, so the raised count is also the new entry's slot: with 7 entries, the
  // sound and the name go to slot 8.
  ++bank.BankCount;
  bank.BankInstruments[static_cast<size_t>(bank.BankCount)] = sound;
  bank.BankNames[static_cast<size_t>(bank.BankCount)] = kUnnamed;
  // A library file that could not be written has been reported: the entry lives on in
  // memory, and claiming it was saved in the file would be false.
  if (song::commands::SaveBank(tracker))
    ShowMessage(tracker, kSavedColour, "INSTRUMENT IS SAVED IN BANK FILE.", "");
  // The instrument is a library entry now and goes by that entry's name, not by
  // "Description unknown" until something else names the instruments again.
  NameInstruments(tracker);
  // This has to follow the message, because ShowMessage puts back a page that still shows the old
  // name.
  DrawHighlight();
}

}  // namespace

void InstrumentsEditor(Tracker& tracker) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kNotes);
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  Editor editor(tracker);
  editor.DrawWholeScreen();
  int leave_for = 0;
  for (;;) {
    std::string key = screen::NextKey(tracker);
    if (key.size() == 1) key = screen::UpperCase(key);
    if (ChangeOctave(tracker, key)) {
      editor.DrawHighlight();
    } else if (IsExtendedKey(key, kScanUp)) {
      if (editor.cursor != 0) editor.MoveTo(editor.cursor - 1);
    } else if (IsExtendedKey(key, kScanDown)) {
      if (editor.cursor != kListed - 1) editor.MoveTo(editor.cursor + 1);
    } else if (IsExtendedKey(key, kScanRight)) {
      if (editor.cursor < kPerColumn) editor.MoveTo(editor.cursor + kPerColumn);
    } else if (IsExtendedKey(key, kScanLeft)) {
      if (editor.cursor >= kPerColumn) editor.MoveTo(editor.cursor - kPerColumn);
    } else if (IsExtendedKey(key, kScanAltL)) {
      editor.LoadFromLibrary();
    } else if (IsExtendedKey(key, kScanAltI)) {
      editor.LoadFromFile();
    } else if (IsExtendedKey(key, kScanAltS)) {
      editor.SaveInLibrary();
    } else if (IsExtendedKey(key, kScanAltR)) {
      editor.Highlighted().fill(0);
      NameInstruments(tracker);
      editor.DrawHighlight();
    } else if (IsCharacterKey(key, kEscKey)) {
      break;
    } else if (screen::IsHelpKey(key)) {
      screen::ShowHelp(tracker, screen::HelpPage::kInstrumentsEditor);
    } else if (const int command = screen::LeaveCommandFor(key);
               command != 0 && command != kInstrumentsEditorCommand) {
      leave_for = command;
      break;
    } else if (IsCharacterKey(key, kEnterKey)) {
      editor.EditSound();
    } else if (const int position = PianoKeyPosition(tracker, key);
               position != 0 && !IsSilent(editor.Highlighted())) {
      KeyNote(tracker, editor.notes, editor.Highlighted(), position);
    } else if (screen::IsMidiNoteKey(key)) {
      MidiKeyNote(tracker, editor.notes, editor.Highlighted(), key);
    } else {
      PlayOrStopKey(tracker, editor.notes, key);
    }
  }
  screen::CloseEditor(tracker, leave_for);
}

}  // namespace wavelorn::instruments
