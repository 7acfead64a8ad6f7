#pragma once
// Never losing unsaved work. The song counts as changed when its file, as a save would
// write it, differs from the file it was last loaded from, saved as or made new as: the
// editors need no flag of their own. While it is changed, the song is kept ready for an
// end from outside (platform::RecoveryStore::KeepForEnd), and a copy is written every
// few minutes of changes, at a moment when no song row is about to fall due; when the
// general handler ends the program, the song is written before its message waits.

#include <string>

#include "tracker/screen/services.h"
#include "tracker/shell/recovery_state.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

// Minutes of unsaved changes between two copies.
inline constexpr double kCopyEveryS = 180.0;
// The song is looked at after keys, and at least this often whatever changes it (notes
// from a MIDI keyboard come without keys).
inline constexpr double kLookEveryS = 1.0;

// The song as it stands is the one on disk: after a load, a save, a new song.
void MarkSongClean(Tracker& tracker);
// Called by every key loop before it sleeps: looks at the song when keys have been
// read since the last look, keeps it for an end from outside, and writes the copy that
// is due.
void RecoveryIdle(Tracker& tracker);
// The program is ending by failure: a changed song is written, and where it went is
// left in written_at_end.
void RecoverAtEnd(Tracker& tracker);
// What the terminal is told after the program, of an unsaved song written to `path`.
inline std::string UnsavedChangesWrittenTo(const std::string& path) {
  return "wavelorn: the song had unsaved changes; they were written to " + path;
}
// A load or a new song is about to replace the song: a changed song is written first
// (NAME-...-replaced.hsc), and what became of it is returned.
screen::ReplacedSong KeepReplacedSong(Tracker& tracker);
// The quit command is about to end the program: a changed song is written as the song
// at the end (NAME-...-ended.hsc). Returns the line to leave on the terminal saying
// where it went, or that it could not be written; empty when nothing was unsaved.
std::string KeepQuittingSong(Tracker& tracker);
// The stem of the song's copies: its file name without directory and extension.
std::string RecoveryStem(const std::string& file_name);

}  // namespace wavelorn::shell
