/*
 * Runs the main menu. MainMenu draws the screen, ChooseCommand waits for a key that stands for a
 * command, and RunGuarded passes the number to RunCommand and turns standard exceptions into
 * run-time errors. One integer serves as both menu entry and command number, so the same value
 * picks the highlight, the text and the action. A command can leave a number in
 * menu.PendingCommand, and that command then runs at once, without a return to the menu in
 * between.
 */
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/host_names.h"
#include "platform/text_conversions.h"
#include "song/commands/commands.h"
#include "song/commands/load_command.h"
#include "tracker/instruments/instrument_library.h"
#include "tracker/instruments/instruments_editor.h"
#include "tracker/patterns/pattern_editor.h"
#include "tracker/patterns/sequence_editor.h"
#include "tracker/screen/help.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/selector/drives.h"
#include "tracker/selector/selector_state.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/startup.h"
#include "tracker/shell/status_line.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {

using namespace screen::keys;

namespace {

// Entries count from 1, so the eleven of them take rows 16 to 26.
int EntryRow(int item) { return item + 15; }

void PrintEntry(Tracker& tracker, int item, int foreground, int background) {
  screen::SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, EntryRow(item), 26, tracker.menu.MenuTexts[item]);
}

void PrintCentredLine(Tracker& tracker, int row, const std::string& label,
                      const std::string& value) {
  screen::SetColours(tracker, 7, 0);
  // The whole row is blanked first, or a shorter value would leave the ends of a longer one beside
  // it.
  screen::PrintAt(tracker, row, 1, tracker.texts.BlankLine);
  // Half the width of label and value together, divided as doubles so that an odd total keeps its
  // half. "Song title:" with "Untitled" is 11 + 8 = 19 characters; 9.5 rounds to the even 10, and
  // the label starts in column 30.
  const int half_width = static_cast<int>(platform::RoundHalfEven(
      (static_cast<double>(value.size()) + static_cast<double>(label.size())) / 2));
  screen::PrintAt(tracker, row, 40 - half_width, label);
  screen::SetColours(tracker, 14, 0);
  screen::Print(tracker, value);
}

// "C:\SONGS\A.HSC" gives "A.HSC". A name without a backslash gives an empty text, so only the
// label shows. The cut comes after the conversion and leaves room for a DOS name of eight
// characters, a dot and three more.
std::string DisplayName(const std::string& file_name) {
  const size_t slash = file_name.rfind('\\');
  if (slash == std::string::npos) return {};
  return platform::HostNameToScreen(file_name.substr(slash + 1)).substr(0, 12);
}

void Redraw(Tracker& tracker) {
  for (int k = 1; k <= 11; ++k) PrintEntry(tracker, k, 7, 2);
  PrintCentredLine(tracker, 35, "Current filename:", DisplayName(tracker.song.CurrentFileName));
  PrintCentredLine(tracker, 37, "Song title:", tracker.song.SongTitle);
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 39, 32, "Initial Tempo:");
  screen::SetColours(tracker, 14, 0);
  // The two spaces wipe digits left over from a longer tempo, as this row is not blanked first.
  screen::Print(tracker, screen::NumberFormat(tracker.song.InitialTempo) + "  ");
}

// The command a key of the menu asks for, 0 for none.
int CommandForKey(const Tracker& tracker, const std::string& key) {
  // Enter returns the highlighted entry whether or not a song is playing; the check on playback
  // further down applies to the F5 and F8 keys alone.
  if (IsCharacterKey(key, kEnterKey)) return tracker.menu.MenuItem;
  static constexpr std::pair<uint8_t, int> kFunctionKeys[] = {
      {kScanF1, kSequenceEditorCommand},
      {kScanF2, kPatternEditorCommand},
      {kScanF3, kInstrumentsEditorCommand},
      {kScanF4, kInstrumentLibraryCommand},
      {kScanF9, kLoadCommand},
      {kScanF12, kOptionsCommand},
  };
  static constexpr std::pair<char, int> kControlKeys[] = {
      {kCtrlL, kLoadCommand},    {kCtrlR, kLoadCommand}, {kCtrlS, kSaveCommand},
      {kCtrlN, kNewSongCommand}, {kCtrlQ, kQuitCommand},
  };
  for (const auto& [scan, command] : kFunctionKeys)
    if (IsExtendedKey(key, scan)) return command;
  for (const auto& [character, command] : kControlKeys)
    if (IsCharacterKey(key, character)) return command;
  // Play only starts a song that is not playing, stop only stops one that is.
  if (IsExtendedKey(key, kScanF5)) return tracker.playback.IsPlaying ? 0 : kPlayCommand;
  if (IsExtendedKey(key, kScanF8)) return tracker.playback.IsPlaying ? kStopCommand : 0;
  return 0;
}

// Waits for a command key, moving the highlight and fast-forwarding on the way. A
// note on the status line goes with the first key, before any command can save the
// screen with it.
int ChooseCommand(Tracker& tracker, bool& status_note_shown) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  MenuState& menu = tracker.menu;
  // Each pass of the outer loop paints the highlight at its new place; the inner loop reads keys
  // until the highlight moves or a command is chosen.
  for (;;) {
    tracker.screen().SetCursorVisible(false);
    PrintEntry(tracker, menu.MenuItem, 14, 1);
    for (;;) {
      const std::string key = screen::NextKey(tracker);
      // An empty key means nothing was pressed, so the note stays. The flag belongs to MainMenu,
      // so once cleared it stays cleared for later calls.
      if (status_note_shown && !key.empty()) {
        status_note_shown = false;
        RefreshStatusLine(tracker);
      }
      // The highlight stops at the first and last entry and does not wrap; an arrow pressed there
      // falls through and matches no command.
      if (IsExtendedKey(key, kScanUp) && menu.MenuItem != 1) {
        PrintEntry(tracker, menu.MenuItem, 7, 2);
        --menu.MenuItem;
        break;
      }
      if (IsExtendedKey(key, kScanDown) && menu.MenuItem != 11) {
        PrintEntry(tracker, menu.MenuItem, 7, 2);
        ++menu.MenuItem;
        break;
      }
      if (screen::IsHelpKey(key)) screen::ShowHelp(tracker, screen::HelpPage::kMainMenu);
      if (IsCharacterKey(key, '+')) screen::FastForwardKey(tracker);
      // 0 means no command, so after such a key the loop reads the next one.
      if (const int command = CommandForKey(tracker, key)) return command;
    }
  }
}

// The song named on the command line, loaded as the load command loads the file the
// selector hands it, with the selector left at the song's folder as if it had been
// chosen there. The screen under the selector is the menu.
void OpenSongAtStart(Tracker& tracker, const std::string& name) {
  // "C:\SONGS\A.HSC" gives the folder "C:\SONGS", and "C:\A.HSC" gives "C:" without a backslash. A
  // name with no backslash gives an empty folder and so drive 0, which leaves the selector as it
  // was.
  const size_t slash = name.rfind('\\');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  selector::SelectorState& selector = tracker.selector;
  const int drive = folder.size() >= 2 && folder[1] == ':' ? selector::DriveNumber(folder[0]) : 0;
  platform::FileSystem* files = tracker.platform.files;
  // The order of the tests matters: the range is checked before drive indexes DrivePaths, and
  // files before it is used. When a test fails only the selector's place is left alone; the song
  // is still loaded by its name.
  if (drive >= 1 && drive <= selector::kDriveLetters && !selector.DrivePaths[drive].empty() &&
      files != nullptr && files->Status(folder).is_directory) {
    selector.CurrentDrive = drive;
    selector.DrivePaths[drive] = folder;
  }
  screen::CopyPage(tracker, 0, screen::kFullScreenSavePage);
  song::commands::LoadChosenFile(tracker, name);
}

// A failure no handler expected (memory running out, say) goes to the trap like any
// other run-time failure.
void RunGuarded(Tracker& tracker, int command) {
  // bad_alloc and length_error both derive from std::exception, so their handlers have to stand
  // before the general one. Whatever does not derive from std::exception passes through to the
  // caller.
  try {
    RunCommand(tracker, command);
  } catch (const std::bad_alloc&) {
    RaiseError(tracker, kOutOfMemory);
  } catch (const std::length_error&) {
    RaiseError(tracker, kOutOfTextSpace);
  } catch (const std::exception&) {
    RaiseError(tracker, kIllegalArgument);
  }
}

}  // namespace

void RunCommand(Tracker& tracker, int command) {
  switch (command) {
    case kSequenceEditorCommand:
      patterns::SequenceEditor(tracker);
      break;
    case kPatternEditorCommand:
      patterns::PatternEditor(tracker);
      break;
    case kInstrumentsEditorCommand:
      instruments::InstrumentsEditor(tracker);
      break;
    case kInstrumentLibraryCommand:
      instruments::InstrumentLibrary(tracker);
      break;
    case kPlayCommand:
      PlaySong(tracker);
      break;
    case kStopCommand:
      StopSong(tracker);
      break;
    case kLoadCommand:
      song::commands::LoadCommand(tracker);
      break;
    case kSaveCommand:
      song::commands::SaveCommand(tracker);
      break;
    case kNewSongCommand:
      song::commands::NewSong(tracker);
      break;
    case kOptionsCommand:
      song::commands::SongOptions(tracker);
      break;
    case kQuitCommand:
      QuitCommand(tracker);
      break;
    // An unknown number, 0 included, does nothing.
    default:
      break;
  }
}

void MainMenu(Tracker& tracker, const StartOptions& options) {
  MenuState& menu = tracker.menu;
  if (!options.song.empty()) {
    // The menu has to be on page 0 before OpenSongAtStart copies that page to the save page.
    Redraw(tracker);
    OpenSongAtStart(tracker, options.song);
  }
  // Decided after the song has been opened, so a song that is already playing keeps the status
  // line.
  bool status_note_shown = !options.sound_note.empty() && !tracker.playback.IsPlaying;
  if (status_note_shown) ShowStatusNote(tracker, options.sound_note);
  for (;;) {
    Redraw(tracker);
    int command = ChooseCommand(tracker, status_note_shown);
    // A shortcut can choose an entry other than the highlighted one, so the old highlight goes
    // before the new one is painted. After Enter both are the same entry, and the second print is
    // the one that stays.
    PrintEntry(tracker, menu.MenuItem, 7, 2);
    PrintEntry(tracker, command, 14, 1);
    menu.MenuItem = command;
    for (;;) {
      RunGuarded(tracker, command);
      // Options goes straight back to the menu, with no status line refresh and no look at
      // PendingCommand.
      if (command == kOptionsCommand) break;
      if (menu.PendingCommand == 0) {
        RefreshStatusLine(tracker);
        break;
      }
      command = menu.PendingCommand;
      // Cleared before the next pass, since a number left here would run the same command again
      // without end.
      menu.PendingCommand = 0;
      // The editor that left put back its entry's status line; it may have started or
      // stopped the song since.
      RefreshStatusLine(tracker);
    }
  }
}

void PlaySong(Tracker& tracker) {
  sound::StartPlayback(tracker.engine());
  // Colours all 80 columns in the template's background, because the labels and the format
  // description need not reach the end of the row.
  BlankStatusLine(tracker, 2);
  DrawStatusTemplate(tracker);
}

void StopSong(Tracker& tracker) {
  sound::StopPlayback(tracker.engine());
  BlankStatusLine(tracker, 0);
}

}  // namespace wavelorn::shell
