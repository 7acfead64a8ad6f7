/*
 * Keeps the library's file apart from its entries: the bytes read stay in the Library beside the
 * decoded bank. ReadExistingLibrary opens the host directory and passes it to ReadLibrary, which
 * accepts a missing file; the wrapper then turns that case into an error message.
 */
#include "song/bank_tool/library_file.h"

#include <filesystem>

#include "platform/host/host_files.h"

namespace wavelorn::banktool {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::string HostName(const std::string& directory, const std::string& name) {
  if (directory.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(directory) / name).string();
}


bool ReadLibrary(platform::FileSystem& files, Library& library, std::ostream& err) {
  const std::string name(song::kBankFileName);
  library.exists = files.Exists(name);
  // True with `exists` still false, so a caller that needs a library has to test both.
  if (!library.exists) return true;
  if (const platform::ErrorNumber error =
          files.ReadFile(name, song::kLongestBankFileBytes, library.file)) {
    err << "wavelorn bank: cannot read " << name << ": "
        << platform::ReadErrorWords(files, name, error) << '\n';
    return false;
  }
  song::ReadBankFile(*library.bank, library.file);
  return true;
}

bool ReadExistingLibrary(const std::string& directory, const std::string& command,
                         Library& library, std::ostream& err) {
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
  if (!ReadLibrary(files, library, err)) return false;
  if (library.exists) return true;
  err << command << ": there is no " << song::kBankFileName << " here\n";
  return false;
}

std::string SavedName(const std::string& library_name) {
  std::string name = library_name.substr(0, library_name.find('\0'));
  const size_t last = name.find_last_not_of(' ');
  // "AB  " is cut after its last letter to "AB", and four blanks to one. The min keeps an empty
  // name legal: erase(1) on it would throw.
  name.erase(last == std::string::npos ? std::min<size_t>(name.size(), 1) : last + 1);
  return name;
}

}  // namespace wavelorn::banktool
