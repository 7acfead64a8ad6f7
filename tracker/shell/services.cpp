/*
 * Fills tracker.services with functions from the shell, the instruments and the patterns code, so
 * that a caller holding the tracker can reach them through the table without including their
 * headers. An entry leads to its function only once ConnectServices has run.
 */
#include "tracker/instruments/naming.h"
#include "tracker/patterns/edit_history.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/recovery.h"
#include "tracker/shell/status_line.h"
#include "tracker/tracker.h"

namespace wavelorn::shell {

void ConnectServices(Tracker& tracker) {
  screen::Services& services = tracker.services;
  services.PollPlayback = PollPlayback;
  services.PlaySong = PlaySong;
  services.StopSong = StopSong;
  services.BlankStatusLine = BlankStatusLine;
  services.RecoveryIdle = RecoveryIdle;
  services.MarkSongClean = MarkSongClean;
  services.KeepReplacedSong = KeepReplacedSong;
  services.InstallHandler = InstallHandler;
  services.RaiseError = RaiseError;
  services.NameInstruments = instruments::NameInstruments;
  services.ForgetEdits = patterns::ForgetEdits;
}

}  // namespace wavelorn::shell
