#pragma once
// Recovered songs on a POSIX host, in $XDG_STATE_HOME/wavelorn/ (~/.local/state/wavelorn/
// when XDG_STATE_HOME is not set). When neither names a folder, or that folder cannot
// be made or written, they go to a private folder of the user's in the temporary
// directory ($TMPDIR or /tmp, wavelorn-UID: ours, closed to everyone else, never a
// link), and the message says why. Folders are walked a step at a time, so a path of
// any length works. NAME-YYYYMMDD-HHMMSS.hsc for the copies made while
// changes stay unsaved, NAME-YYYYMMDD-HHMMSS-ended.hsc for the song as the program was
// ended, NAME-YYYYMMDD-HHMMSS-replaced.hsc for a song a load or a new song replaced, in
// local time. Each is written to a scratch file and linked into place, so a
// copy is whole or absent and never replaces another file.
//
// The end from outside: InstallRecoveryOnSignals hooks SIGHUP, SIGTERM and SIGINT. The
// handler writes the song last kept with KeepForEnd, with async-signal-safe calls
// only, lets the handler that was there before run (the terminal front-end's, which
// gives the terminal back), says on standard error where the song went, and the
// process then ends by the signal as it would have.

#include <string>

#include "platform/recovery.h"

namespace wavelorn::platform {

class HostRecoveryStore : public RecoveryStore {
 public:
  // Copies made while the program runs that are kept of each song.
  static constexpr int kCopiesKept = 5;

  // `directory` is the state folder (empty for none); `fallback` the private folder
  // used when that cannot be.
  explicit HostRecoveryStore(std::string directory, std::string fallback = FallbackDirectory());
  ~HostRecoveryStore() override;
  // The place the environment names; empty when neither XDG_STATE_HOME nor HOME does.
  static std::string DefaultDirectory();
  // $TMPDIR/wavelorn-UID, /tmp/wavelorn-UID when TMPDIR names no absolute folder.
  static std::string FallbackDirectory();

  void KeepForEnd(std::span<const uint8_t> song_file, std::string_view stem) override;
  std::string WriteCopy(std::span<const uint8_t> song_file, std::string_view stem,
                        bool at_end) override;
  std::string WriteReplacedCopy(std::span<const uint8_t> song_file,
                                std::string_view stem) override;
  const std::string& directory() const { return directory_; }
  const std::string& fallback() const { return fallback_; }

 private:
  // A copy named with `mark` after its stamp (empty for a copy made while running)
  // into the first place that takes it.
  std::string WriteMarkedCopy(std::span<const uint8_t> song_file, std::string_view stem,
                              std::string_view mark);
  // Writes the copy into the open `folder`, whose path is `folder_path`, and prunes the
  // old running copies there; returns the copy's path, empty when it failed.
  std::string WriteCopyIn(int folder, const std::string& folder_path,
                          std::span<const uint8_t> song_file, std::string_view stem,
                          std::string_view mark);

  std::string directory_;
  std::string fallback_;
};

// Hooks the signals that end the program to `store`; one store a process. Install
// after the terminal front-end's own handlers, so that the terminal is given back
// before the message. Signals that are ignored (SIGHUP under nohup) stay ignored.
void InstallRecoveryOnSignals(HostRecoveryStore& store);
void RemoveRecoveryOnSignals();

}  // namespace wavelorn::platform
