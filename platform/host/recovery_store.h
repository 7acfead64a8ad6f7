#pragma once
// Recovered songs on a POSIX host, in $XDG_STATE_HOME/wavelorn/ (~/.local/state/wavelorn/
// when XDG_STATE_HOME is not set): NAME-YYYYMMDD-HHMMSS.hsc for the copies made while
// changes stay unsaved, NAME-YYYYMMDD-HHMMSS-ended.hsc for the song as the program was
// ended, in local time. Each is written to a scratch file and linked into place, so a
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

  explicit HostRecoveryStore(std::string directory);
  ~HostRecoveryStore() override;
  // The place the environment names; empty when neither XDG_STATE_HOME nor HOME does.
  static std::string DefaultDirectory();

  void KeepForEnd(std::span<const uint8_t> song_file, std::string_view stem) override;
  std::string WriteCopy(std::span<const uint8_t> song_file, std::string_view stem,
                        bool at_end) override;
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

// Hooks the signals that end the program to `store`; one store a process. Install
// after the terminal front-end's own handlers, so that the terminal is given back
// before the message. Signals that are ignored (SIGHUP under nohup) stay ignored.
void InstallRecoveryOnSignals(HostRecoveryStore& store);
void RemoveRecoveryOnSignals();

}  // namespace wavelorn::platform
