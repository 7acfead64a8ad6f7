#pragma once
// What the shell keeps to never lose unsaved work (tracker/shell/recovery.h).

#include <cstdint>
#include <string>

namespace wavelorn::shell {

struct RecoveryState {
  uint64_t clean_hash = 0;   // the song's file as last loaded, saved or made new
  uint64_t kept_hash = 0;    // what the store holds for an end from outside, 0 for nothing
  uint64_t copied_hash = 0;  // the last copy written while running
  bool changed = false;
  int keys_checked = -1;       // screen::KeyboardState::KeysRead at the last look
  double changed_s = 0;        // tracker clock time the song has been changed since the last copy
  double since_look_s = 0;     // tracker clock time since the last look at the song
  double last_look_s = -1;     // the tracker clock at the last look
  std::string written_at_end;  // where the song went as the program ended, if it did
};

}  // namespace wavelorn::shell
