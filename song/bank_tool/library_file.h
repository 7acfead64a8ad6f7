#pragma once
// What the `bank` subcommands share: the library file of the current directory, reading
// the files named on the command line, and saying what went wrong in words.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error_number.h"
#include "platform/files.h"
#include "song/bank.h"

namespace wavelorn::banktool {

struct Library {
  std::unique_ptr<song::InstrumentBank> bank = std::make_unique<song::InstrumentBank>();
  std::vector<uint8_t> file;  // as it stands on disk, kept behind the entries on rewrite
  bool exists = false;
};

// The host name of `name` as the user typed it, `directory` being the current one.
std::string HostName(const std::string& directory, const std::string& name);

// Reads the library of the directory `files` stands in; a missing file is an empty
// library.
bool ReadLibrary(platform::FileSystem& files, Library& library, std::ostream& err);
// The library for a command that has nothing to do without one.
bool ReadExistingLibrary(const std::string& directory, const std::string& command,
                         Library& library, std::ostream& err);

// The name a library entry gives a file it is written to: trailing blanks are padding
// and are dropped, except that a name of blanks alone keeps one, so that importing it
// gives back the same blank name rather than the file's.
std::string SavedName(const std::string& library_name);

}  // namespace wavelorn::banktool
