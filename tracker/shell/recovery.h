#pragma once
// Never losing unsaved work. The song counts as changed when its file, as a save would
// write it, differs from the file it was last loaded from, saved as or made new as: the
// editors need no flag of their own. While it is changed, the song is kept ready for an
// end from outside (platform::RecoveryStore::KeepForEnd), and a copy is written every
// few minutes of changes, at a moment when no song row is about to fall due; when the
// general handler ends the program, the song is written before its message waits.

#include <cstdint>
#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

struct RecoveryState {
  uint64_t clean_hash = 0;   // the song's file as last loaded, saved or made new
  uint64_t kept_hash = 0;    // what the store holds for an end from outside, 0 for nothing
  uint64_t copied_hash = 0;  // the last copy written while running
  bool changed = false;
  int keys_seen = 0;           // keys read so far ...
  int keys_checked = -1;       // ... and at the last look at the song
  double changed_s = 0;        // tracker clock time the song has been changed since the last copy
  double since_look_s = 0;     // tracker clock time since the last look at the song
  double last_look_s = -1;     // the tracker clock at the last look
  std::string written_at_end;  // where the song went as the program ended, if it did
};

// Minutes of unsaved changes between two copies.
inline constexpr double kCopyEveryS = 180.0;
// The song is looked at after keys, and at least this often whatever changes it (notes
// from a MIDI keyboard come without keys).
inline constexpr double kLookEveryS = 1.0;

// The song as it stands is the one on disk: after a load, a save, a new song.
void MarkSongClean(Tracker& tracker);
// A key was read: the song may have changed.
inline void NoteKey(RecoveryState& recovery) { ++recovery.keys_seen; }
// Called by every key loop before it sleeps: looks at the song when keys have been
// read since the last look, keeps it for an end from outside, and writes the copy that
// is due.
void RecoveryIdle(Tracker& tracker);
// The program is ending by failure: a changed song is written, and where it went is
// left in written_at_end.
void RecoverAtEnd(Tracker& tracker);
// The stem of the song's copies: its file name without directory and extension.
std::string RecoveryStem(const std::string& file_name);

}  // namespace wavelorn::shell
