#include <cmath>
#include <new>
#include <stdexcept>

#include "platform/host_names.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/startup.h"
#include "tracker/shell/tracker.h"
#include "tracker/sound/opl.h"
#include "tracker/sound/playback.h"

namespace wavelorn::shell {
namespace {

constexpr std::string_view kStatusTemplate =
    " Sequence:      Pattern:      Row:      Tempo:               ";
static_assert(kStatusTemplate.size() == 61);

int EntryRow(int item) { return item + 15; }

void PrintEntry(Tracker& tracker, int item, int foreground, int background) {
  screen::SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, EntryRow(item), 26, tracker.menu.MenuTexts[item]);
}

// Half-way values go to the even neighbour, as the platform's rounding does.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

void PrintCentredLine(Tracker& tracker, int row, const std::string& label,
                      const std::string& value) {
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, row, 1, tracker.texts.BlankLine);
  const int c =
      RoundHalfEven((static_cast<double>(value.size()) + static_cast<double>(label.size())) / 2);
  screen::PrintAt(tracker, row, 40 - c, label);
  screen::SetColours(tracker, 14, 0);
  screen::Print(tracker, value);
}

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
  screen::Print(tracker, screen::NumberFormat(tracker.song.InitialTempo) + "  ");
}

void PrintStatusTemplate(Tracker& tracker) {
  screen::SetColours(tracker, 7, 2);
  screen::PrintAt(tracker, 50, 1, kStatusTemplate);
  screen::SetColours(tracker, 10, 2);
  screen::Print(tracker, tracker.song.FormatDescription);
}

void RefreshStatusLine(Tracker& tracker) {
  if (tracker.playback.IsPlaying) {
    PrintStatusTemplate(tracker);
  } else {
    screen::SetColours(tracker, 7, 0);
    screen::PrintAt(tracker, 50, 1, tracker.texts.BlankLine);
  }
}

bool IsKey(const std::string& key, uint8_t scan) {
  return key.size() == 2 && key[0] == '\0' && static_cast<uint8_t>(key[1]) == scan;
}

// The command a key of the menu asks for, 0 for none.
int CommandForKey(const Tracker& tracker, const std::string& key) {
  if (key.size() == 1) {
    switch (key[0]) {
      case 13:
        return tracker.menu.MenuItem;
      case 12:
      case 18:
        return kLoadCommand;
      case 19:
        return kSaveCommand;
      case 14:
        return kNewSongCommand;
      case 17:
        return kQuitCommand;
      default:
        return 0;
    }
  }
  if (key.size() != 2 || key[0] != '\0') return 0;
  switch (static_cast<uint8_t>(key[1])) {
    case 59:
      return kSequenceEditorCommand;
    case 60:
      return kPatternEditorCommand;
    case 61:
      return kInstrumentsEditorCommand;
    case 62:
      return kInstrumentLibraryCommand;
    case 63:
      return tracker.playback.IsPlaying ? 0 : kPlayCommand;
    case 66:
      return tracker.playback.IsPlaying ? kStopCommand : 0;
    case 67:
      return kLoadCommand;
    case 134:
      return kOptionsCommand;
    default:
      return 0;
  }
}

// Waits for a command key, moving the highlight and fast-forwarding on the way.
int ChooseCommand(Tracker& tracker) {
  MenuState& menu = tracker.menu;
  for (;;) {
    tracker.screen().SetCursorVisible(false);
    PrintEntry(tracker, menu.MenuItem, 14, 1);
    for (;;) {
      const std::string key = screen::PollKey(tracker);
      if (tracker.playback.IsPlaying) sound::PlaybackTick(tracker);
      if (IsKey(key, 72) && menu.MenuItem != 1) {
        PrintEntry(tracker, menu.MenuItem, 7, 2);
        --menu.MenuItem;
        break;
      }
      if (IsKey(key, 80) && menu.MenuItem != 11) {
        PrintEntry(tracker, menu.MenuItem, 7, 2);
        ++menu.MenuItem;
        break;
      }
      if (key == "+") FastForwardKey(tracker);
      if (const int command = CommandForKey(tracker, key)) return command;
    }
  }
}

// A failure no handler expected (memory running out, say) goes to the trap like any
// other run-time failure.
void RunGuarded(Tracker& tracker, int command) {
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
      SequenceEditor(tracker);
      break;
    case kPatternEditorCommand:
      PatternEditor(tracker);
      break;
    case kInstrumentsEditorCommand:
      InstrumentsEditor(tracker);
      break;
    case kInstrumentLibraryCommand:
      InstrumentLibrary(tracker);
      break;
    case kPlayCommand:
      PlaySong(tracker);
      break;
    case kStopCommand:
      StopSong(tracker);
      break;
    case kLoadCommand:
      LoadCommand(tracker);
      break;
    case kSaveCommand:
      SaveCommand(tracker);
      break;
    case kNewSongCommand:
      NewSongCommand(tracker);
      break;
    case kOptionsCommand:
      OptionsCommand(tracker);
      break;
    case kQuitCommand:
      QuitCommand(tracker);
      break;
    default:
      break;
  }
}

void MainMenu(Tracker& tracker) {
  MenuState& menu = tracker.menu;
  for (;;) {
    Redraw(tracker);
    int command = ChooseCommand(tracker);
    PrintEntry(tracker, menu.MenuItem, 7, 2);
    PrintEntry(tracker, command, 14, 1);
    menu.MenuItem = command;
    for (;;) {
      RunGuarded(tracker, command);
      if (command == kOptionsCommand) break;
      if (menu.PendingCommand == 0) {
        RefreshStatusLine(tracker);
        break;
      }
      command = menu.PendingCommand;
      menu.PendingCommand = 0;
    }
  }
}

void PlaySong(Tracker& tracker) {
  for (int c = 0; c <= 8; ++c) sound::LoadInstrumentToChannel(tracker, c, c);
  tracker.playback.CurrentRow = 0;
  tracker.playback.SequencePosition = 0;
  screen::SetColours(tracker, 7, 2);
  screen::PrintAt(tracker, 50, 1, tracker.texts.BlankLine);
  PrintStatusTemplate(tracker);
  tracker.playback.CurrentTempo = tracker.song.InitialTempo;
  tracker.playback.IsPlaying = 1;
}

void StopSong(Tracker& tracker) {
  sound::ResetChip(tracker, sound::kResetAllStages);
  tracker.playback.IsPlaying = 0;
  screen::SetColours(tracker, 7, 0);
  screen::PrintAt(tracker, 50, 1, tracker.texts.BlankLine);
}

void FastForwardKey(Tracker& tracker) {
  for (int c = 0; c <= 8; ++c) sound::WriteOplRegister(tracker, 0xB0 + c, 0);
  tracker.playback.FastForward = 1;
}

}  // namespace wavelorn::shell
