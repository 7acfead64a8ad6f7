// The two dialogs of the main menu that change the song as a whole: its title and
// initial tempo, and a new song.

#include <string>

#include "platform/text_conversions.h"
#include "song/commands/commands.h"
#include "song/commands/load_command.h"
#include "song/commands/song_dialogs.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::song::commands {
namespace {

constexpr int kFrameRow = 23;
constexpr int kFrameColumn = 20;
constexpr int kFrameInside = 38;
constexpr int kTitleWidth = song::kSongTitleLength;
constexpr int kTempoWidth = 2;
constexpr int kHighestTempo = 15;
const std::string kUntitled = "Untitled";

// A double-line frame in 15 on 4 with `inside_rows` blank rows, from row 23.
void DrawDialogFrame(Tracker& tracker, int inside_rows) {
  screen::SetColours(tracker, 15, 4);
  screen::DrawDoubleFrame(tracker, kFrameRow, kFrameColumn, kFrameInside, inside_rows);
}

// Waits for Y, N or Esc, upper-cased; other keys are passed over.
char Answer(Tracker& tracker) {
  for (;;) {
    screen::WaitKey(tracker);
    const std::string& key = tracker.keys.LastKey;
    if (key == "Y" || key == "N" || key == screen::EscapeText()) return key[0];
  }
}

void SilenceAndStop(Tracker& tracker) {
  tracker.playback.IsPlaying = 0;
  sound::ResetChip(tracker.opl(), sound::kResetAllStages);
}

}  // namespace

int TempoFromText(const std::string& text) {
  // Halves go to the even neighbour. The tempo table has entries 0-15 only: a negative
  // entry is taken as 0, a larger one as 15.
  const double tempo = platform::RoundHalfEven(platform::LeadingNumber(text));
  if (tempo < 0) return 0;
  if (tempo > kHighestTempo) return kHighestTempo;
  return static_cast<int>(tempo);
}

void SongOptions(Tracker& tracker) {
  std::string& text = tracker.keys.InputText;
  screen::CopyPage(tracker, 0, screen::kDialogSavePage);
  DrawDialogFrame(tracker, 2);
  screen::SetColours(tracker, 12, 4);
  screen::PrintAt(tracker, 24, 21, "Song title:");
  // A new song's title is offered as an empty field, ready to type. A loaded title
  // comes padded to its 24 bytes: offered so, it would fill the field and refuse every
  // typed key behind its last word.
  text = tracker.song.SongTitle == kUntitled ? std::string() : tracker.song.SongTitle;
  screen::CleanText(text);
  screen::EditField(tracker, 24, 32, kTitleWidth, 10, 4);
  if (text != screen::EscapeText()) {
    tracker.song.SongTitle = screen::UpperCase(text);
    screen::SetColours(tracker, 12, 4);
    screen::PrintAt(tracker, 25, 21, "Initial Tempo:");
    text = screen::NumberText(tracker.song.InitialTempo);
    screen::EditField(tracker, 25, 35, kTempoWidth, 10, 4);
    if (text != screen::EscapeText())
      tracker.song.InitialTempo = static_cast<int16_t>(TempoFromText(text));
  }
  screen::CopyPage(tracker, screen::kDialogSavePage, 0);
}

void NewSong(Tracker& tracker) {
  screen::CopyPage(tracker, 0, screen::kMessageSavePage);
  DrawDialogFrame(tracker, 4);
  screen::PrintCoded(tracker, 24, 23, "|C4Erase patterns and sequence? (Y/N)");
  screen::SetColours(tracker, 10, 4);
  const char erase = Answer(tracker);
  if (erase == screen::kEscKey) {
    screen::CopyPage(tracker, screen::kMessageSavePage, 0);
    return;
  }
  // The song as it was is kept before the first answer that erases any of it.
  screen::ReplacedSong replaced;
  if (erase == 'Y') {
    replaced = screen::KeepReplacedSong(tracker);
    SilenceAndStop(tracker);
    song::ClearPatterns(tracker.song);
    for (int p = 0; p < song::kSequenceLength; ++p) tracker.song.OrderList[p] = 0;
    screen::ForgetEdits(tracker);  // Ctrl+Z must not bring the old song back
  }
  screen::PrintCoded(tracker, 24, 57, std::string("|A4") + erase);
  screen::PrintCoded(tracker, 25, 23, "|C4Remove instruments? (Y/N)");
  const bool remove = Answer(tracker) == 'Y';
  if (remove) {
    if (erase != 'Y') replaced = screen::KeepReplacedSong(tracker);
    SilenceAndStop(tracker);
    song::ClearInstruments(tracker.song);
    screen::NameInstruments(tracker);
  }
  // A song made new has no unsaved changes to keep.
  if (erase == 'Y' || remove) screen::MarkSongClean(tracker);
  screen::CopyPage(tracker, screen::kMessageSavePage, 0);
  if (replaced.unsaved) ShowReplacedSong(tracker, replaced);
}

}  // namespace wavelorn::song::commands
