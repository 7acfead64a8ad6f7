// `bank import` and `bank list`: instrument files of every kind into the library, and
// what they hold, entry by entry.

#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/cp437.h"
#include "platform/host/host_files.h"
#include "song/bank_tool/bank_subcommands.h"
#include "song/bank_tool/library_file.h"
#include "song/instrument_file.h"

namespace wavelorn::banktool {
namespace {

namespace fs = std::filesystem;

struct NamedFile {
  std::string path;  // as typed
  song::InstrumentFile contents;
};

// Reads and recognises one file. On failure says why after `command` and gives nothing.
std::optional<song::InstrumentFile> ReadFileNamed(platform::FileSystem& files,
                                                  const std::string& directory,
                                                  const std::string& path,
                                                  const std::string& command,
                                                  std::ostream& err) {
  // One byte more than the largest instrument file tells a larger one; what is not a
  // plain file (a pipe would never end) is refused unread.
  std::vector<uint8_t> bytes;
  const std::string host_name = HostName(directory, path);
  if (const platform::ErrorNumber error =
          files.ReadFile(host_name, song::kLongestInstrumentFileBytes + 1, bytes)) {
    err << command << ": cannot read " << path << ": "
        << platform::ReadErrorWords(files, host_name, error) << '\n';
    return std::nullopt;
  }
  if (bytes.size() > song::kLongestInstrumentFileBytes) {
    err << command << ": " << path << ": not an instrument file: "
        << platform::SizeWords(files.Status(host_name).size_bytes)
        << " is larger than any SBI, IBK, OP2, OPLI or WOPL file\n";
    return std::nullopt;
  }
  std::string why;
  auto contents = song::ReadInstrumentFile(bytes, why);
  if (!contents) err << command << ": " << path << ": " << why << '\n';
  return contents;
}

// The 15-character library name of an entry: its own, or else the file's name on disk
// (with the entry's number, for a bank).
std::string LibraryName(const song::ForeignInstrument& entry, const std::string& path,
                        size_t number, bool bank) {
  std::string name = entry.name;
  if (name.empty()) {
    const std::string suffix = bank ? " " + std::to_string(number) : "";
    name = fs::path(path).stem().string();
    name.resize(std::min(name.size(), song::kBankNameLength - suffix.size()));
    name += suffix;
  }
  name.resize(song::kBankNameLength, ' ');
  return name;
}

// Everything about an entry that the library does not keep.
std::string EntryNotes(const song::ForeignInstrument& entry) {
  std::string notes = song::NotesText(entry);
  if (entry.name.size() > song::kBankNameLength)
    notes += std::string(notes.empty() ? "" : "; ") + "name cut to " +
             std::to_string(song::kBankNameLength) + " characters";
  return notes;
}

std::string Shown(const std::string& name) { return platform::Cp437TextToUtf8(name); }

// "PATH" for a single instrument, "PATH entry 5" for one of a bank.
std::string Where(const NamedFile& file, size_t number) {
  return file.contents.entries.size() == 1 ? file.path
                                           : file.path + " entry " + std::to_string(number);
}

int ListLibrary(const std::string& directory, std::ostream& out, std::ostream& err) {
  Library library;
  if (!ReadExistingLibrary(directory, "wavelorn bank list", library, err)) return 1;
  const song::InstrumentBank& bank = *library.bank;
  out << song::kBankFileName << ": " << bank.BankCount
      << (bank.BankCount == 1 ? " instrument\n" : " instruments\n");
  for (int entry = 1; entry <= bank.BankCount; ++entry) {
    char line[96];
    std::snprintf(line, sizeof line, "%3d  ", entry);
    out << line << Shown(bank.BankNames[entry]) << ' ';
    for (uint8_t byte : bank.BankInstruments[entry]) {
      std::snprintf(line, sizeof line, " %02X", byte);
      out << line;
    }
    out << '\n';
  }
  return 0;
}

}  // namespace

int List(const BankOptions& options, const std::string& directory, std::ostream& out,
         std::ostream& err) {
  if (options.paths.empty()) return ListLibrary(directory, out, err);
  // Every file is read first: a bad one among them is said before any listing.
  platform::HostFileSystem host(platform::HostFileSystem::DefaultDrives(), directory);
  std::vector<NamedFile> files;
  for (const std::string& path : options.paths) {
    auto contents = ReadFileNamed(host, directory, path, "wavelorn bank list", err);
    if (!contents) return 1;
    files.push_back({path, std::move(*contents)});
  }
  for (const NamedFile& file : files) {
    const auto& entries = file.contents.entries;
    out << file.path << ": " << song::FormatName(file.contents.format) << ", " << entries.size()
        << (entries.size() == 1 ? " entry\n" : " entries\n");
    const int width = std::max(3, static_cast<int>(std::to_string(entries.size()).size()));
    for (size_t n = 1; n <= entries.size(); ++n) {
      const song::ForeignInstrument& entry = entries[n - 1];
      char number[16];
      std::snprintf(number, sizeof number, "%*zu  ", width, n);
      out << number;
      if (entry.blank) {
        out << "(blank)\n";
        continue;
      }
      // The notes line up after names of the library's width.
      std::string name = entry.name;
      const std::string notes = EntryNotes(entry);
      if (!notes.empty() && name.size() < song::kBankNameLength)
        name.resize(song::kBankNameLength, ' ');
      out << Shown(name);
      if (!notes.empty()) out << "  " << Shown(notes);
      out << '\n';
    }
  }
  return 0;
}

int Import(const BankOptions& options, const std::string& directory, std::ostream& out,
           std::ostream& err) {
  const std::string command = "wavelorn bank import";
  if (options.paths.empty()) {
    err << command << ": name one or more instrument files (SBI, IBK, OP2, OPLI, WOPL)\n";
    return 2;
  }
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(), directory);
  Library library;
  if (!ReadLibrary(files, library, err)) return 1;
  song::InstrumentBank& bank = *library.bank;
  const int before = bank.BankCount;

  // Every file is read and checked, and every entry chosen, before the library is
  // written, so one bad file or one entry too many leaves the library as it was.
  std::vector<NamedFile> named;
  for (const std::string& path : options.paths) {
    auto contents = ReadFileNamed(files, directory, path, command, err);
    if (!contents) {
      err << command << ": nothing imported\n";
      return 1;
    }
    named.push_back({path, std::move(*contents)});
  }
  struct Taken {
    song::Instrument sound;
    std::string name;
    std::string notes;
  };
  std::vector<Taken> taken;
  std::vector<std::string> said;  // what is said once the library is written
  // The lowest entry number of each name and sound, the library's first, then those
  // taken, as numbered once appended: a bank of thousands is looked up, not scanned.
  std::map<std::pair<song::Instrument, std::string>, int> entry_of;
  for (int d = 1; d <= bank.BankCount; ++d)
    entry_of.emplace(std::pair(bank.BankInstruments[d], bank.BankNames[d]), d);
  const auto library_entry_like = [&](const song::Instrument& sound, const std::string& name) {
    const auto found = entry_of.find({sound, name});
    return found == entry_of.end() ? 0 : found->second;
  };
  bool some_bank = false;
  for (const NamedFile& file : named) {
    const auto& entries = file.contents.entries;
    const bool is_bank = entries.size() > 1;
    some_bank = some_bank || is_bank;
    int missing = 0;
    const auto picked = PickedEntries(options.picks, static_cast<int>(entries.size()), missing);
    if (!picked) {
      err << command << ": " << file.path << " holds " << entries.size()
          << (entries.size() == 1 ? " entry" : " entries") << ", not entry " << missing
          << "; nothing imported\n";
      return 1;
    }
    int blanks = 0;
    for (const int n : *picked) {
      const song::ForeignInstrument& entry = entries[static_cast<size_t>(n - 1)];
      if (entry.blank) {
        ++blanks;
        continue;
      }
      std::string name = LibraryName(entry, file.path, static_cast<size_t>(n), is_bank);
      if (const int same = options.duplicates ? 0 : library_entry_like(entry.sound, name)) {
        said.push_back("skipped " + Shown(name) + " (" + Where(file, static_cast<size_t>(n)) +
                       "): the same name and sound as library entry " + std::to_string(same));
        continue;
      }
      entry_of.emplace(std::pair(entry.sound, name),
                       bank.BankCount + static_cast<int>(taken.size()) + 1);
      taken.push_back({entry.sound, std::move(name), EntryNotes(entry)});
    }
    if (blanks > 0)
      said.push_back("skipped " + std::to_string(blanks) + " blank " +
                     (blanks == 1 ? "entry" : "entries") + " of " + file.path);
  }
  const size_t room = static_cast<size_t>(song::kMaxBankEntries - before);
  if (taken.size() > room) {
    err << command << ": the library holds " << before << " instruments and can take " << room
        << " more, not " << taken.size() << (some_bank ? " (choose entries with --pick)" : "")
        << "; nothing imported\n";
    return 1;
  }
  for (const Taken& t : taken) {
    const int entry = ++bank.BankCount;
    bank.BankInstruments[entry] = t.sound;
    bank.BankNames[entry] = t.name;
  }
  if (!taken.empty()) {
    const std::string name(song::kBankFileName);
    if (const platform::ErrorNumber error =
            platform::WriteWholeFile(files, name, song::BankFileImage(bank, library.file))) {
      err << command << ": cannot write " << name << ": " << platform::ErrorWords(error)
          << "; nothing imported\n";
      return 1;
    }
  }
  for (size_t t = 0; t < taken.size(); ++t)
    out << "imported " << Shown(taken[t].name) << " as entry " << before + 1 + static_cast<int>(t)
        << (taken[t].notes.empty() ? "" : " (" + Shown(taken[t].notes) + ")") << '\n';
  for (const std::string& line : said) out << line << '\n';
  if (taken.empty()) out << "nothing imported\n";
  return 0;
}

}  // namespace wavelorn::banktool
