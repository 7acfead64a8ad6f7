#include "tracker/instruments/file_picker.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "song/instrument_file.h"
#include "tracker/instruments/key_note.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/selector/file_selector.h"
#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

using namespace screen::keys;

// The box of the file selector, where the song loader puts its own.
constexpr int kSelectorTop = 15;
constexpr int kSelectorLeft = 13;

// The entries pop-up: a title line, 13 entry lines and 3 lines of notes in one frame.
//
// | row        | what                                            |
// |------------|-------------------------------------------------|
// | kTop       | frame                                           |
// | kTop + 1   | the file's name, its kind and entries; octave   |
// | kTop + 3.. | 13 entries: number, name                        |
// | kTop + 17..| what the highlighted entry holds that won't fit |
constexpr int kTop = 13;
constexpr int kLeft = 10;
constexpr int kWidth = 60;  // inside the frame
constexpr int kLines = 13;
constexpr int kFirstLine = kTop + 3;
constexpr int kNoteRow = kTop + 17;
constexpr int kNoteLines = 3;
constexpr int kBottom = kTop + 20;
constexpr int kFrameColour = 14;
constexpr int kTextColour = 7;
constexpr int kBackground = 2;

std::string Fitted(std::string text, size_t width = kWidth) {
  text.resize(width, ' ');
  return text;
}

void DrawFrame(Tracker& tracker) {
  screen::SetColours(tracker, kFrameColour, kBackground);
  screen::DrawDoubleFrame(tracker, kTop, kLeft, kWidth, kBottom - kTop - 1);
  for (int row : {kTop + 2, kNoteRow - 1})
    screen::PrintAt(tracker, row, kLeft, "\xC7" + std::string(kWidth, '\xC4') + "\xB6");
}

// Text in lines of the frame's width, broken at blanks, at most `lines` of them; what
// does not fit ends in "...".
void DrawWrapped(Tracker& tracker, int row, int lines, const std::string& text) {
  const size_t width = kWidth - 2;
  std::string rest = text;
  for (int line = 0; line < lines; ++line) {
    std::string piece = rest;
    if (piece.size() > width) {
      const size_t blank = rest.rfind(' ', width);
      piece = rest.substr(0, blank == std::string::npos || blank == 0 ? width : blank);
      if (line == lines - 1) piece = rest.substr(0, width - 3) + "...";
    }
    rest.erase(0, std::min(rest.size(), piece.size()));
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    screen::SetColours(tracker, kTextColour, kBackground);
    screen::PrintAt(tracker, row + line, kLeft + 1, " " + Fitted(piece, width) + " ");
  }
}

// The name a file goes by in the title: its last part.
std::string ShortName(const std::string& name) {
  const size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Says why a chosen file gives no sound, in the pop-up's frame, until a key.
void ShowRefusal(Tracker& tracker, const std::string& name, const std::string& why) {
  DrawFrame(tracker);
  screen::SetColours(tracker, kFrameColour, kBackground);
  screen::PrintAt(tracker, kTop + 1, kLeft + 1,
                  Fitted(" No sound can be taken from " + ShortName(name) + ":"));
  DrawWrapped(tracker, kFirstLine + 1, kLines - 2, why);
  DrawWrapped(tracker, kNoteRow, 1, "Press a key to choose another file.");
  screen::WaitKey(tracker);
}

// One look at a file's entries.
struct Entries {
  Entries(Tracker& t, const song::InstrumentFile& f, std::string shown)
      : tracker(t), file(f), title(std::move(shown)) {}
  Tracker& tracker;
  const song::InstrumentFile& file;
  std::string title;
  int top = 0;       // entries scrolled off above the window
  int row = 1;       // 1-13, the highlighted line
  KeyNoteState notes;

  int Count() const { return static_cast<int>(file.entries.size()); }
  int Selected() const { return top + row; }
  const song::ForeignInstrument& Entry(int n) const {
    return file.entries[static_cast<size_t>(n - 1)];
  }

  void DrawTitle() {
    const std::string octave = "Octave " + std::to_string(tracker.CurrentOctave) + " ";
    screen::SetColours(tracker, kFrameColour, kBackground);
    screen::PrintAt(tracker, kTop + 1, kLeft + 1,
                    Fitted(title, kWidth - octave.size()) + octave);
  }
  void DrawLine(int line, bool highlighted) {
    const int n = top + line;
    std::string text;
    if (n <= Count()) {
      const song::ForeignInstrument& entry = Entry(n);
      text = " " + screen::RightAligned(n, 5) + "  " + (entry.blank ? "(blank)" : entry.name);
    }
    screen::SetColours(tracker, highlighted ? 0 : kTextColour, highlighted ? 7 : kBackground);
    screen::PrintAt(tracker, kFirstLine + line - 1, kLeft + 1, Fitted(text));
  }
  void DrawNotes() {
    const song::ForeignInstrument& entry = Entry(Selected());
    const std::string text = song::NotesText(entry);
    DrawWrapped(tracker, kNoteRow, kNoteLines,
                entry.blank ? "A blank slot: nothing to take."
                            : text.empty() ? "Everything fits." : text);
  }
  void DrawAll() {
    DrawFrame(tracker);
    DrawTitle();
    for (int line = 1; line <= kLines; ++line) DrawLine(line, line == row);
    DrawNotes();
  }
  // Puts the highlight on entry n (1..Count), scrolling as little as it takes.
  void MoveTo(int n) {
    n = std::clamp(n, 1, Count());
    notes.ReloadPending = true;
    if (n > top && n <= top + kLines) {
      DrawLine(row, false);
      row = n - top;
      DrawLine(row, true);
    } else {
      top = n <= top ? n - 1 : n - kLines;
      row = n - top;
      for (int line = 1; line <= kLines; ++line) DrawLine(line, line == row);
    }
    DrawNotes();
  }
  bool Takes(const song::ForeignInstrument& entry) const {
    return !entry.blank && !IsSilent(entry.sound);
  }
};

// The entries of a file until Enter takes one (true) or Esc goes back (false).
bool ChooseEntry(Tracker& tracker, const song::InstrumentFile& file, const std::string& name,
                 song::Instrument& instrument) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kNotes);
  const size_t count = file.entries.size();
  Entries view(tracker, file,
               " " + ShortName(name) + ": " + std::string(song::FormatName(file.format)) + ", " +
                   std::to_string(count) + (count == 1 ? " entry" : " entries"));
  tracker.screen().SetCursorVisible(false);
  view.DrawAll();
  for (;;) {
    std::string key = screen::NextKey(tracker);
    if (key.size() == 1) key = screen::UpperCase(key);
    const song::ForeignInstrument& entry = view.Entry(view.Selected());
    if (IsCharacterKey(key, kEscKey)) return false;
    if (IsCharacterKey(key, kEnterKey)) {
      if (entry.blank) continue;
      instrument = entry.sound;
      return true;
    }
    if (IsExtendedKey(key, kScanUp)) {
      view.MoveTo(view.Selected() - 1);
    } else if (IsExtendedKey(key, kScanDown)) {
      view.MoveTo(view.Selected() + 1);
    } else if (IsExtendedKey(key, kScanPgUp)) {
      view.MoveTo(view.Selected() - kLines);
    } else if (IsExtendedKey(key, kScanPgDn)) {
      view.MoveTo(view.Selected() + kLines);
    } else if (IsExtendedKey(key, kScanHome)) {
      view.MoveTo(1);
    } else if (IsExtendedKey(key, kScanEnd)) {
      view.MoveTo(view.Count());
    } else if (ChangeOctave(tracker, key)) {
      view.DrawTitle();
    } else if (screen::IsHelpKey(key)) {
      screen::ShowHelp(tracker, screen::HelpPage::kInstrumentsEditor);
    } else if (const int position = PianoKeyPosition(tracker, key); position != 0) {
      if (view.Takes(entry)) KeyNote(tracker, view.notes, entry.sound, position);
    } else if (screen::IsMidiNoteKey(key)) {
      if (view.Takes(entry)) MidiKeyNote(tracker, view.notes, entry.sound, key);
    } else {
      PlayOrStopKey(tracker, view.notes, key);
    }
  }
}

// Reads and recognises the chosen file; on failure gives nothing and says why.
std::optional<song::InstrumentFile> ReadChosen(Tracker& tracker, const std::string& name,
                                               std::string& why) {
  platform::FileSystem* files = tracker.platform.files;
  if (files == nullptr) {
    why = "there are no files here.";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  if (const platform::ErrorNumber error =
          files->ReadFile(name, song::kLongestInstrumentFileBytes + 1, bytes)) {
    why = "cannot read it: " + platform::ReadErrorWords(*files, name, error) + ".";
    return std::nullopt;
  }
  auto contents = song::ReadInstrumentFile(bytes, why);
  if (!contents) why += ".";
  return contents;
}

// What the pop-up must give back as it found it: the page the file selector keeps the
// screen in (the editor keeps the screen from before it there), the cursor, the song
// selector's walk.
struct Kept {
  explicit Kept(Tracker& t) : tracker(t) {
    platform::TextScreen& vga = tracker.screen();
    for (int row = 1; row <= platform::kMaxScreenRows; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        page.push_back(vga.At(screen::kFullScreenSavePage, row, column));
    cursor_visible = vga.cursor_visible();
    cursor_first = vga.cursor_first_scan_line();
    cursor_last = vga.cursor_last_scan_line();
    InstrumentEditorsState& state = tracker.instrument_editors;
    if (!state.FilePickerWalked) state.FilePicker = tracker.selector;
    state.FilePickerWalked = true;
    std::swap(tracker.selector, state.FilePicker);
  }
  ~Kept() {
    std::swap(tracker.selector, tracker.instrument_editors.FilePicker);
    platform::TextScreen& vga = tracker.screen();
    size_t cell = 0;
    for (int row = 1; row <= platform::kMaxScreenRows; ++row)
      for (int column = 1; column <= platform::kScreenColumns; ++column)
        vga.At(screen::kFullScreenSavePage, row, column) = page[cell++];
    vga.SetCursorShape(cursor_first, cursor_last);
    vga.SetCursorVisible(cursor_visible);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;

  Tracker& tracker;
  std::vector<platform::Cell> page;
  bool cursor_visible = false;
  int cursor_first = 0;
  int cursor_last = 0;
};

}  // namespace

bool InstrumentFilePicker(Tracker& tracker, song::Instrument& instrument) {
  const Kept kept(tracker);
  const selector::SelectorChoice choice{kInstrumentFileFilter, false};
  for (;;) {
    std::string name;
    selector::FileSelector(tracker, kSelectorTop, kSelectorLeft, name, choice);
    // The box keeps the screen under it in its page, and leaves itself on screen on Esc.
    screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
    if (name.empty()) return false;
    std::string why;
    auto file = ReadChosen(tracker, name, why);
    if (file && file->entries.empty()) {
      why = "it holds no instruments.";
      file.reset();
    }
    const bool taken = file && ChooseEntry(tracker, *file, name, instrument);
    if (!file) ShowRefusal(tracker, name, why);
    screen::CopyPage(tracker, screen::kFullScreenSavePage, 0);
    if (taken) return true;
  }
}

}  // namespace wavelorn::instruments
