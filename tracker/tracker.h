#pragma once
// The whole program-wide state of one tracker, gathered so a test can build a fresh one.
// Each subsystem owns a plain record; procedures take the tracker and work on it.

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "song/bank.h"
#include "song/song.h"
#include "tracker/error_trap.h"
#include "tracker/instruments/instrument_editors_state.h"
#include "tracker/instruments/naming_state.h"
#include "tracker/patterns/edit_history.h"
#include "tracker/patterns/pattern_editor_state.h"
#include "tracker/screen/keyboard_state.h"
#include "tracker/screen/services.h"
#include "tracker/selector/selector_state.h"
#include "tracker/shell/recovery_state.h"
#include "tracker/shell/status_line_state.h"
#include "tracker/sound/opl.h"
#include "tracker/sound/playback_state.h"

namespace wavelorn {

// Texts and tables start-up prepares for the editors and the sound engine.
struct Texts {
  std::string BlankLine;
  std::string ExtendedPrefix;
  std::string UpKey;
  std::string DownKey;
  std::string NoteNameTable;  // 96 names of 3 characters
  std::string PianoKeyMap;    // 22 note keys
  std::string HexDigits;
};

struct MenuState {
  int MenuItem = 0;
  int PendingCommand = 0;
  std::array<std::string, 15> MenuTexts{};  // 1-11 used, 28 characters each
};

// Main-menu command numbers.
enum Command {
  kSequenceEditorCommand = 1,
  kPatternEditorCommand = 2,
  kInstrumentsEditorCommand = 3,
  kInstrumentLibraryCommand = 4,
  kPlayCommand = 5,
  kStopCommand = 6,
  kLoadCommand = 7,
  kSaveCommand = 8,
  kNewSongCommand = 9,
  kOptionsCommand = 10,
  kQuitCommand = 11,
};

struct Tracker {
  explicit Tracker(const platform::Platform& host) : platform(host) {}

  platform::Platform platform;
  platform::TextScreen& screen() { return *platform.screen; }
  platform::OplPort& opl() { return *platform.opl; }
  // The FM engine's view of this tracker: the song, the playback state, chip and clock.
  sound::Engine engine() { return {song, playback, *platform.opl, *platform.clock}; }

  song::Song song;
  song::InstrumentBank bank;  // the instrument library in memory
  instruments::InstrumentNames naming;
  sound::PlaybackState playback;  // with the channel tables
  screen::KeyboardState keys;
  MenuState menu;
  shell::ErrorState errors;
  Texts texts;
  selector::SelectorState selector;
  int CurrentOctave = 0;
  patterns::PatternEditorState pattern_editor;
  instruments::InstrumentEditorsState instrument_editors;
  patterns::EditHistory history;  // what Ctrl+Z and Ctrl+Y take back and do again
  patterns::ChordEntry chord;     // MIDI notes played together
  shell::RecoveryState recovery;
  shell::StatusLineState status_line;
  // The shell's procedures the layers below it call (filled by shell::ConnectServices).
  screen::Services services;
};

}  // namespace wavelorn
