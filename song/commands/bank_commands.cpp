// The instrument library file: read once at start-up, written back whole after every
// change to the library.

#include <memory>
#include <string>
#include <vector>

#include "song/bank.h"
#include "song/commands/commands.h"
#include "song/commands/file_messages.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::song::commands {
using screen::InstallHandler;
using screen::RaiseError;
using shell::ErrorHandler;

void LoadBank(Tracker& tracker) {
  for (int i = 0; i < 64; ++i) tracker.song.InstrumentTable[i].fill(0);
  platform::FileSystem* files = tracker.platform.files;
  if (files == nullptr) return;  // no file system, no library
  const std::string name(song::kBankFileName);
  if (!files->Exists(name)) {
    // The first start leaves an empty library file behind, as opening it would. Where
    // no file can be made (a read-only directory) the tracker still starts, with an
    // empty library; saving into it reports the failure then.
    platform::WriteWholeFile(*files, name, {});
    return;
  }
  std::vector<uint8_t> bytes;
  if (const platform::ErrorNumber error =
          files->ReadFile(name, song::kLongestBankFileBytes, bytes)) {
    RaiseError(tracker, error, name);
    return;
  }
  if (bytes.empty()) return;
  song::ReadBankFile(tracker.bank, bytes);
  screen::NameInstruments(tracker);
}

// A library that cannot be written is reported and the program goes on: ending it
// would cost the musician the song in memory. The library in memory keeps the change;
// the file keeps what it had.
bool SaveBank(Tracker& tracker) {
  platform::FileSystem* files = tracker.platform.files;
  if (files == nullptr) return true;  // no file system: the library lives in memory
  const std::string name(song::kBankFileName);
  std::vector<uint8_t> previous;
  files->ReadFile(name, song::kLongestBankFileBytes, previous);  // none: nothing to keep
  if (platform::WriteWholeFile(*files, name, song::BankFileImage(tracker.bank, previous)) == 0)
    return true;
  ShowFileMessage(tracker, kBankFailure);
  return false;
}

}  // namespace wavelorn::song::commands
