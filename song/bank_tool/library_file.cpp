#include "song/bank_tool/library_file.h"

#include <filesystem>
#include <fstream>

#include "platform/host/host_files.h"

namespace wavelorn::banktool {
namespace {

namespace fs = std::filesystem;

// What the tool says of a failed file operation, in words.
struct ErrorWords {
  platform::ErrorNumber number;
  const char* words;
};
constexpr ErrorWords kErrorWords[] = {
    {platform::kFileNotFound, "file not found"},
    {platform::kDiskFull, "the disk is full"},
    {platform::kDeviceIoError, "a device input/output error"},
    {platform::kBadFileName, "a name the file system refuses"},
    {platform::kPermissionDenied, "permission denied"},
    {platform::kPathNotFound, "path not found"},
};

}  // namespace

std::string HostName(const std::string& directory, const std::string& name) {
  if (directory.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(directory) / name).string();
}

std::string ErrorText(platform::ErrorNumber error) {
  for (const ErrorWords& entry : kErrorWords)
    if (entry.number == error) return entry.words;
  return "error " + std::to_string(error);
}

bool ReadLibrary(platform::FileSystem& files, Library& library, const std::string& command,
                 std::ostream& err) {
  const std::string name(song::kBankFileName);
  library.exists = files.Exists(name);
  if (!library.exists) return true;
  if (const platform::ErrorNumber error =
          files.ReadFile(name, song::kLongestBankFileBytes, library.file)) {
    err << command << ": cannot read " << name << ": " << ErrorText(error) << '\n';
    return false;
  }
  song::ReadBankFile(*library.bank, library.file);
  return true;
}

bool ReadExistingLibrary(const std::string& directory, const std::string& command,
                         Library& library, std::ostream& err) {
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
  if (!ReadLibrary(files, library, command, err)) return false;
  if (library.exists) return true;
  err << command << ": there is no " << song::kBankFileName << " here\n";
  return false;
}

bool ReadSomeOf(const std::string& host_name, size_t max_bytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::error_code failure;
  if (fs::is_directory(host_name, failure)) return false;
  std::ifstream in(host_name, std::ios::binary);
  if (!in) return false;
  bytes.resize(max_bytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return false;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::string SavedName(const std::string& library_name) {
  std::string name = library_name.substr(0, library_name.find('\0'));
  const size_t last = name.find_last_not_of(' ');
  name.erase(last == std::string::npos ? std::min<size_t>(name.size(), 1) : last + 1);
  return name;
}

}  // namespace wavelorn::banktool
