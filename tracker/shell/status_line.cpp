/*
 * Moves playback on and paints the status row with the song's position, a note or a blank.
 * PollPlayback ticks the engine and hands new numbers to ShowPosition, which writes them into the
 * gaps between labels that DrawStatusTemplate has drawn before. The deadline note_held_until_s, -1
 * when there is none, keeps those numbers back while a note is showing.
 */
#include "tracker/shell/status_line.h"

#include <cmath>
#include <string_view>

#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {
namespace {

constexpr int kStatusRow = 50;
// How long a note from the sound (a board that went away) keeps the line from the
// playing song's numbers.
constexpr double kNoteHoldS = 6;
constexpr std::string_view kStatusTemplate =
    " Sequence:      Pattern:      Row:      Tempo:               ";
static_assert(kStatusTemplate.size() == 61);

}  // namespace

void PollPlayback(Tracker& tracker) {
  StatusLineState& status = tracker.status_line;
  if (const auto note = tracker.opl().TakeNotice()) {
    ShowStatusNote(tracker, *note);
    // While stopped nothing writes over it; while playing the rows would.
    status.note_held_until_s =
        tracker.playback.IsPlaying
            ? std::fmod(tracker.platform.clock->PreciseTimeOfDaySeconds() + kNoteHoldS,
                        platform::kSecondsPerDay)
            : -1;
  }
  if (!tracker.playback.IsPlaying) {
    // Dropping the deadline here keeps an old note from hiding the numbers of the next song.
    status.note_held_until_s = -1;
    return;
  }
  // The tick comes before the check for a held note, so the song keeps time while its numbers are
  // hidden.
  const auto shown = sound::PlaybackTick(tracker.engine());
  if (status.note_held_until_s >= 0) {
    const double now_s = tracker.platform.clock->PreciseTimeOfDaySeconds();
    // Both times wrap at midnight. A note shown at 86398 s is held until 4; at 86399 this gives 5
    // seconds left, and at 5 it gives 86399, which is beyond the hold time and so counts as over.
    const double left_s = std::fmod(status.note_held_until_s - now_s + platform::kSecondsPerDay,
                                    platform::kSecondsPerDay);
    if (left_s > 0 && left_s <= kNoteHoldS) return;
    status.note_held_until_s = -1;
    // The note overwrote the labels, so they are drawn again before any number.
    DrawStatusTemplate(tracker);
  }
  if (shown) ShowPosition(tracker, *shown);
}

void ShowPosition(Tracker& tracker, const sound::StatusNumbers& shown) {
  screen::SetColours(tracker, 14, 2);
  tracker.screen().SetCursorVisible(false);
  // Each column is the one right after its label in the template: "Sequence:" ends in column 10,
  // "Pattern:" in 24, "Row:" in 34 and "Tempo:" in 46.
  screen::PrintAt(tracker, kStatusRow, 11, screen::NumberFormat(shown.SequencePosition));
  screen::PrintAt(tracker, kStatusRow, 25, screen::NumberFormat(shown.Pattern) + " ");
  screen::PrintAt(tracker, kStatusRow, 35, screen::NumberFormat(shown.Row));
  screen::PrintAt(tracker, kStatusRow, 47, screen::NumberFormat(shown.Tempo));
}

void DrawStatusTemplate(Tracker& tracker) {
  screen::SetColours(tracker, 7, 2);
  screen::PrintAt(tracker, kStatusRow, 1, kStatusTemplate);
  screen::SetColours(tracker, 10, 2);
  // Follows the 61 characters of the template, so it starts in column 62.
  screen::Print(tracker, tracker.song.FormatDescription);
}

void BlankStatusLine(Tracker& tracker, int background) {
  screen::SetColours(tracker, 7, background);
  screen::PrintAt(tracker, kStatusRow, 1, tracker.texts.BlankLine);
}

void ShowStatusNote(Tracker& tracker, const std::string& note) {
  BlankStatusLine(tracker, 0);
  screen::SetColours(tracker, 12, 0);
  // From column 2, 78 characters end in column 79, inside the row.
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
