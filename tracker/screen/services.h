#pragma once
// What the layers below the shell must have done without knowing the shell: the key
// waits poll playback and keep a changed song safe while they wait; the editors, the
// selector and the song commands start and stop the song, blank the status line, hand
// failures to the error trap and, after a song is replaced, tell the editors above
// them. The shell fills this table at start-up (shell::ConnectServices); everything
// below calls the procedures of the same names here, which go through it.

#include <string>
#include <string_view>

#include "tracker/error_trap.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// What became of a song with unsaved changes as a load or a new song replaced it.
struct ReplacedSong {
  bool unsaved = false;    // it had changes nobody saved
  std::string written_to;  // where its copy went; empty when none could be written
};

struct Services {
  // Playback: one poll of the engine (with the status line's numbers), start and stop.
  void (*PollPlayback)(Tracker&) = nullptr;
  void (*PlaySong)(Tracker&) = nullptr;
  void (*StopSong)(Tracker&) = nullptr;
  void (*BlankStatusLine)(Tracker&, int background) = nullptr;
  // Keeping unsaved work: an idle moment, and the song as it is being on disk.
  void (*RecoveryIdle)(Tracker&) = nullptr;
  void (*MarkSongClean)(Tracker&) = nullptr;
  // The song is about to be replaced: a changed one is written first.
  ReplacedSong (*KeepReplacedSong)(Tracker&) = nullptr;
  // The error trap.
  void (*InstallHandler)(Tracker&, shell::ErrorHandler) = nullptr;
  void (*RaiseError)(Tracker&, platform::ErrorNumber number, std::string_view file_name) = nullptr;
  // A new song in memory: the instrument names and the edit history start over.
  void (*NameInstruments)(Tracker&) = nullptr;
  void (*ForgetEdits)(Tracker&) = nullptr;
};

void PollPlayback(Tracker& tracker);
void PlaySong(Tracker& tracker);
void StopSong(Tracker& tracker);
void BlankStatusLine(Tracker& tracker, int background);
void RecoveryIdle(Tracker& tracker);
void MarkSongClean(Tracker& tracker);
ReplacedSong KeepReplacedSong(Tracker& tracker);
void InstallHandler(Tracker& tracker, shell::ErrorHandler handler);
void RaiseError(Tracker& tracker, platform::ErrorNumber number, std::string_view file_name = {});
void NameInstruments(Tracker& tracker);
void ForgetEdits(Tracker& tracker);

// What F5 and F8 do in the editors and dialogs: F5 starts the song unless it plays
// already; F8 stops it. True when the key was one of the two.
bool PlayOrStopKey(Tracker& tracker, const std::string& key);
// The key that plays the rest of the song fast (the sequence editor's).
void FastForwardKey(Tracker& tracker);

}  // namespace wavelorn::screen
