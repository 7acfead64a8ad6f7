#include "tracker/shell/status_line.h"

#include <string_view>

#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {
namespace {

constexpr int kStatusRow = 50;
constexpr std::string_view kStatusTemplate =
    " Sequence:      Pattern:      Row:      Tempo:               ";
static_assert(kStatusTemplate.size() == 61);

}  // namespace

void PollPlayback(Tracker& tracker) {
  if (!tracker.playback.IsPlaying) return;
  if (const auto shown = sound::PlaybackTick(tracker.engine())) ShowPosition(tracker, *shown);
}

void ShowPosition(Tracker& tracker, const sound::StatusNumbers& shown) {
  screen::SetColours(tracker, 14, 2);
  tracker.screen().SetCursorVisible(false);
  screen::PrintAt(tracker, kStatusRow, 11, screen::NumberFormat(shown.SequencePosition));
  screen::PrintAt(tracker, kStatusRow, 25, screen::NumberFormat(shown.Pattern) + " ");
  screen::PrintAt(tracker, kStatusRow, 35, screen::NumberFormat(shown.Row));
  screen::PrintAt(tracker, kStatusRow, 47, screen::NumberFormat(shown.Tempo));
}

void DrawStatusTemplate(Tracker& tracker) {
  screen::SetColours(tracker, 7, 2);
  screen::PrintAt(tracker, kStatusRow, 1, kStatusTemplate);
  screen::SetColours(tracker, 10, 2);
  screen::Print(tracker, tracker.song.FormatDescription);
}

void BlankStatusLine(Tracker& tracker, int background) {
  screen::SetColours(tracker, 7, background);
  screen::PrintAt(tracker, kStatusRow, 1, tracker.texts.BlankLine);
}

void ShowStatusNote(Tracker& tracker, const std::string& note) {
  BlankStatusLine(tracker, 0);
  screen::SetColours(tracker, 12, 0);
  screen::PrintAt(tracker, kStatusRow, 2, note.substr(0, 78));
}

void RefreshStatusLine(Tracker& tracker) {
  if (tracker.playback.IsPlaying) {
    DrawStatusTemplate(tracker);
  } else {
    BlankStatusLine(tracker, 0);
  }
}

}  // namespace wavelorn::shell
