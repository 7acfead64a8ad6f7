// Commands whose subsystems have not landed yet: each returns at once and changes
// nothing. A command leaves this file when its own implementation arrives.

#include "tracker/shell/commands.h"

namespace wavelorn::shell {

void NewSong(Tracker&) {}
void SongOptions(Tracker&) {}

}  // namespace wavelorn::shell
