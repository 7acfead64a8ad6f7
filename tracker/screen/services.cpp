/*
 * Forwards calls from the lower layers to the shell through the function table in
 * tracker.services, and handles the playback keys shared by editors and dialogs. The forwarders do
 * not test their entry, so the table must be filled before the first call.
 */
#include "tracker/screen/services.h"

#include "tracker/screen/keys.h"
#include "tracker/sound/playback.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {

void PollPlayback(Tracker& tracker) { tracker.services.PollPlayback(tracker); }
void PlaySong(Tracker& tracker) { tracker.services.PlaySong(tracker); }
void StopSong(Tracker& tracker) { tracker.services.StopSong(tracker); }
void BlankStatusLine(Tracker& tracker, int background) {
  tracker.services.BlankStatusLine(tracker, background);
}
void RecoveryIdle(Tracker& tracker) { tracker.services.RecoveryIdle(tracker); }
void MarkSongClean(Tracker& tracker) { tracker.services.MarkSongClean(tracker); }
ReplacedSong KeepReplacedSong(Tracker& tracker) {
  return tracker.services.KeepReplacedSong(tracker);
}
void InstallHandler(Tracker& tracker, shell::ErrorHandler handler) {
  tracker.services.InstallHandler(tracker, handler);
}
void RaiseError(Tracker& tracker, platform::ErrorNumber number, std::string_view file_name) {
  tracker.services.RaiseError(tracker, number, file_name);
}
void NameInstruments(Tracker& tracker) { tracker.services.NameInstruments(tracker); }
void ForgetEdits(Tracker& tracker) { tracker.services.ForgetEdits(tracker); }

// F5 counts as handled even while the song plays and nothing is started, so a caller does not go
// on to treat it as another key.
bool PlayOrStopKey(Tracker& tracker, const std::string& key) {
  if (IsExtendedKey(key, kScanF5)) {
    if (!tracker.playback.IsPlaying) PlaySong(tracker);
    return true;
  }
  if (IsExtendedKey(key, kScanF8)) {
    StopSong(tracker);
    return true;
  }
  return false;
}

void FastForwardKey(Tracker& tracker) { sound::StartFastForward(tracker.engine()); }

}  // namespace wavelorn::screen
