#include "song/bank_tool/bank_command_line.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/cp437.h"
#include "platform/host/host_files.h"
#include "song/bank.h"
#include "song/sbi.h"

namespace wavelorn::banktool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: wavelorn bank list\n"
    "       wavelorn bank import FILE.sbi ...\n"
    "       wavelorn bank export DIR\n";

struct Library {
  std::unique_ptr<song::InstrumentBank> bank = std::make_unique<song::InstrumentBank>();
  std::vector<uint8_t> file;  // as it stands on disk, kept behind the entries on rewrite
  bool exists = false;
};

std::string HostName(const std::string& directory, const std::string& name) {
  if (directory.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(directory) / name).string();
}

std::string ErrorText(platform::ErrorNumber error) { return platform::ErrorWords(error); }

// Reads the library of `directory`; a missing file is an empty library.
bool ReadLibrary(platform::HostFileSystem& files, Library& library, std::ostream& err) {
  const std::string name(song::kBankFileName);
  library.exists = files.Exists(name);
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

// The library of `directory` for a command that has nothing to do without one.
bool ReadExistingLibrary(const std::string& directory, const char* command, Library& library,
                         std::ostream& err) {
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
  if (!ReadLibrary(files, library, err)) return false;
  if (library.exists) return true;
  err << "wavelorn bank " << command << ": there is no " << song::kBankFileName << " here\n";
  return false;
}

// The 15-character library name of an imported sound: the file's own name, or the
// file's name on disk when it carries none.
std::string LibraryName(const song::SbiInstrument& sbi, const std::string& path) {
  std::string name = sbi.name.empty() ? fs::path(path).stem().string() : sbi.name;
  name.resize(song::kBankNameLength, ' ');
  return name;
}

int Import(const std::vector<std::string>& paths, const std::string& directory, std::ostream& out,
           std::ostream& err) {
  if (paths.empty()) {
    err << "wavelorn bank import: name one or more SBI files\n";
    return 2;
  }
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
  Library library;
  if (!ReadLibrary(files, library, err)) return 1;
  song::InstrumentBank& bank = *library.bank;
  const int before = bank.BankCount;
  if (before + static_cast<int>(paths.size()) > song::kMaxBankEntries) {
    err << "wavelorn bank import: the library holds " << before << " instruments and can take "
        << song::kMaxBankEntries - before << " more, not " << paths.size()
        << "; nothing imported\n";
    return 1;
  }
  // Every file is read and checked before the library is written, so one bad file
  // leaves the library as it was.
  for (const std::string& path : paths) {
    // One byte more than any SBI holds is enough to tell a longer file; what is not a
    // plain file (a pipe would never end) is refused unread.
    std::vector<uint8_t> bytes;
    const std::string host_name = HostName(directory, path);
    if (const platform::ErrorNumber error =
            files.ReadFile(host_name, song::kSbiFileBytes + 1, bytes)) {
      err << "wavelorn bank import: cannot read " << path << ": "
          << platform::ReadErrorWords(files, host_name, error) << "; nothing imported\n";
      return 1;
    }
    if (bytes.size() > song::kSbiFileBytes) {
      err << "wavelorn bank import: " << path << ": too long for an SBI instrument file: "
          << platform::SizeWords(files.Status(host_name).size_bytes) << ", an SBI file has "
          << song::kSbiFileBytes << " bytes; nothing imported\n";
      return 1;
    }
    std::string why;
    const auto sbi = song::ReadSbi(bytes, why);
    if (!sbi) {
      err << "wavelorn bank import: " << path << ": " << why << "; nothing imported\n";
      return 1;
    }
    const int entry = ++bank.BankCount;
    bank.BankInstruments[entry] = sbi->sound;
    bank.BankNames[entry] = LibraryName(*sbi, path);
  }
  const std::string name(song::kBankFileName);
  if (const platform::ErrorNumber error =
          platform::WriteWholeFile(files, name, song::BankFileImage(bank, library.file))) {
    err << "wavelorn bank import: cannot write " << name << ": " << ErrorText(error)
        << "; nothing imported\n";
    return 1;
  }
  for (int entry = before + 1; entry <= bank.BankCount; ++entry)
    out << "imported " << platform::Cp437TextToUtf8(bank.BankNames[entry]) << " as entry " << entry
        << '\n';
  return 0;
}

// A file name that stands for nothing but itself on any host: the entry number, then
// the name's letters and digits, each run of anything else one underscore.
std::string ExportFileName(int entry, const std::string& name) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", entry);
  std::string file = number;
  std::string tail;
  for (char ch : name) {
    if (ch == '\0') break;
    const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                       (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (plain) {
      tail += ch;
    } else if (!tail.empty() && tail.back() != '_') {
      tail += '_';
    }
  }
  while (!tail.empty() && tail.back() == '_') tail.pop_back();
  if (!tail.empty()) file += "-" + tail;
  return file + ".sbi";
}

// The name an SBI carries for a library entry: trailing blanks are padding and are
// dropped, except that a name of blanks alone keeps one, so that importing it gives
// back the same blank name rather than the file's.
std::string SbiName(const std::string& library_name) {
  std::string name = library_name.substr(0, library_name.find('\0'));
  const size_t last = name.find_last_not_of(' ');
  name.erase(last == std::string::npos ? std::min<size_t>(name.size(), 1) : last + 1);
  return name;
}

int Export(const std::vector<std::string>& args, const std::string& directory, std::ostream& out,
           std::ostream& err) {
  if (args.size() != 1) {
    err << "wavelorn bank export: name one directory\n";
    return 2;
  }
  Library library;
  if (!ReadExistingLibrary(directory, "export", library, err)) return 1;
  const std::string target = HostName(directory, args[0]);
  std::error_code failure;
  fs::create_directories(target, failure);
  if (failure || !fs::is_directory(target)) {
    err << "wavelorn bank export: cannot make the directory " << args[0] << '\n';
    return 1;
  }
  platform::HostFileSystem target_files(platform::HostFileSystem::DefaultDrives(),
                                        fs::absolute(target).string());
  const song::InstrumentBank& bank = *library.bank;
  // Names the tool makes up, in a folder that may be shared: none is written through a
  // link, and a refused one leaves the folder as it was.
  std::vector<platform::NamedFile> exports;
  for (int entry = 1; entry <= bank.BankCount; ++entry)
    exports.push_back({ExportFileName(entry, bank.BankNames[entry]),
                       song::SbiFileImage(bank.BankInstruments[entry],
                                          SbiName(bank.BankNames[entry]))});
  std::string failed;
  if (const platform::ErrorNumber error =
          platform::WriteFilesInFolder(target_files, "", exports, failed)) {
    err << "wavelorn bank export: cannot write " << (fs::path(args[0]) / failed).string() << ": "
        << ErrorText(error) << '\n';
    return 1;
  }
  for (const platform::NamedFile& file : exports)
    out << (fs::path(args[0]) / file.name).string() << '\n';
  if (bank.BankCount == 0) out << "the library holds no instruments; nothing written\n";
  return 0;
}

int List(const std::vector<std::string>& args, const std::string& directory, std::ostream& out,
         std::ostream& err) {
  if (!args.empty()) {
    err << kUsage;
    return 2;
  }
  Library library;
  if (!ReadExistingLibrary(directory, "list", library, err)) return 1;
  const song::InstrumentBank& bank = *library.bank;
  out << song::kBankFileName << ": " << bank.BankCount
      << (bank.BankCount == 1 ? " instrument\n" : " instruments\n");
  for (int entry = 1; entry <= bank.BankCount; ++entry) {
    char line[96];
    std::snprintf(line, sizeof line, "%3d  ", entry);
    out << line << platform::Cp437TextToUtf8(bank.BankNames[entry]) << ' ';
    for (uint8_t byte : bank.BankInstruments[entry]) {
      std::snprintf(line, sizeof line, " %02X", byte);
      out << line;
    }
    out << '\n';
  }
  return 0;
}

}  // namespace

int BankCommandLine(const std::vector<std::string>& args, const std::string& directory,
                    std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "list") return List(rest, directory, out, err);
  if (args[0] == "import") return Import(rest, directory, out, err);
  if (args[0] == "export") return Export(rest, directory, out, err);
  err << "wavelorn bank: unknown command " << args[0] << '\n' << kUsage;
  return 2;
}

}  // namespace wavelorn::banktool
