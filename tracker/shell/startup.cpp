/*
 * Takes the tracker from program entry to the main menu. ProgramEntry prepares the shared texts,
 * Initialise sets up drives, display, lookup tables, sound chip and the starting song, and
 * MainMenu then takes over. The steps depend on their order: the title bar prints the blank line
 * made by PrepareKeyTexts, and an error handler is installed before the display switch that may
 * raise an error.
 */
#include "tracker/shell/startup.h"

#include <array>

#include "song/commands/commands.h"
#include "song/note_names.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/layouts.h"
#include "tracker/screen/screen.h"
#include "tracker/selector/drives.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/recovery.h"
#include "tracker/sound/opl.h"
#include "tracker/sound/playback.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {
namespace {

// Every text is 28 characters wide, so the highlight covers the same columns, 26 to 53, on each
// row. The order is that of the command numbers, as Enter returns the entry's number as the
// command.
constexpr std::array<const char*, 11> kMenuEntries = {
    " Table/Sequence Editor (F1) ", "    Pattern editor (F2)     ", "  Instruments editor (F3)   ",
    "  Instrument library (F4)   ", "    PLAY whole song (F5)    ", "       STOP song (F8)       ",
    "    LOAD song (F9/CTRL-L)   ", "     SAVE song (CTRL-S)     ", "     NEW song (CTRL-N)      ",
    "       Options (F12)        ", "        QUIT (CTRL-Q)       ",
};

constexpr const char* kTitle = "Wavelorn v2.0  (HSC/DFM)";
// Fills columns 43-79 of the title bar exactly.
constexpr const char* kNotice = "Wavelorn team <team@wavelorn.invalid>";
constexpr ErrorNumber kVgaAdapterMissing = kIllegalArgument;

void DrawTitleBar(Tracker& tracker) {
  screen::SetColours(tracker, 14, 1);
  screen::PrintAt(tracker, 1, 1, tracker.texts.BlankLine);
  std::string title = kTitle;
  // Padded to 41 characters from column 2, the title ends in column 42, and the notice printed
  // next starts in column 43.
  title.resize(41, ' ');
  screen::PrintAt(tracker, 1, 2, title);
  screen::SetColours(tracker, 15, 1);
  screen::Print(tracker, kNotice);
}

void BuildNoteNameTable(Tracker& tracker) {
  std::string& names = tracker.texts.NoteNameTable;
  names.clear();
  for (int note = 1; note <= song::kHighestNote; ++note) names += song::NoteName(note);
}

}  // namespace

void Initialise(Tracker& tracker) {
  selector::DetectDrives(tracker);
  // This handler covers the mode switch only; the general one replaces it as soon as the switch is
  // over.
  InstallHandler(tracker, ErrorHandler::kDisplayAdapter);
  if (!platform::SwitchTextMode(*tracker.platform.display, tracker.screen(), 50))
    RaiseError(tracker, kVgaAdapterMissing);
  InstallHandler(tracker, ErrorHandler::kGeneral);
  screen::SetColours(tracker, 7, 0);
  tracker.screen().ClearScreen();
  screen::SetPaletteEntry(tracker, 1, 35, 20, 20);
  screen::SetPaletteEntry(tracker, 2, 10, 10, 20);
  screen::SetPaletteEntry(tracker, 4, 20, 10, 10);
  DrawTitleBar(tracker);
  // Menu entries count from 1 and the array from 0; slot 0 of MenuTexts is not set here.
  for (int k = 1; k <= 11; ++k) tracker.menu.MenuTexts[k] = kMenuEntries[k - 1];
  sound::FillFNumberTable(tracker.playback);
  sound::FillTempoTable(tracker.playback);
  sound::ResetChip(tracker.opl(), sound::kResetAllStages);
  // Title and tempo are part of the saved file, so both are set before MarkSongClean takes its
  // hash. Set later, they would make an untouched song count as changed.
  tracker.song.InitialTempo = 1;
  tracker.song.SongTitle = "Untitled";
  // The song as it starts is no work of the musician's, even if start-up fails later on.
  MarkSongClean(tracker);
  screen::DrawScreenLayout(tracker, 0);
  BuildNoteNameTable(tracker);
  tracker.texts.PianoKeyMap = std::string("Q2W3ER5T6Y7UI9O0P[=]") + '\b' + '\\';
  tracker.texts.HexDigits = "0123456789ABCDEF";
  song::commands::LoadBank(tracker);
  tracker.CurrentOctave = 3;
  sound::FillChannelRegisterMap(tracker.playback);
}

void PrepareKeyTexts(Tracker& tracker) {
  tracker.texts.BlankLine = std::string(80, ' ');
  tracker.texts.ExtendedPrefix = std::string(1, platform::kExtendedPrefix);
  tracker.texts.UpKey = screen::ExtendedKey(screen::kScanUp);
  tracker.texts.DownKey = screen::ExtendedKey(screen::kScanDown);
}

void ProgramEntry(Tracker& tracker, const StartOptions& options) {
  PrepareKeyTexts(tracker);
  Initialise(tracker);
  screen::DrawScreenLayout(tracker, 0);
  // ChooseCommand uses MenuItem as an index at once, so it has to lie within 1 to 11 before the
  // menu starts.
  tracker.menu.MenuItem = 1;
  MainMenu(tracker, options);
}

}  // namespace wavelorn::shell
