// `bank export`: the library as a folder of SBI or OPLI files, or as one IBK bank.

#include <cstdio>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/host/host_files.h"
#include "song/bank_tool/bank_subcommands.h"
#include "song/bank_tool/library_file.h"
#include "song/ibk.h"
#include "song/sbi.h"
#include "song/wopl.h"

namespace wavelorn::banktool {
namespace {

namespace fs = std::filesystem;

const std::string kCommand = "wavelorn bank export";

// A file name that stands for nothing but itself on any host: the entry number, then
// the name's letters and digits, each run of anything else one underscore.
std::string ExportFileName(int entry, const std::string& name, const std::string& extension) {
  // Entry 7 named "Slap Bass #2   " becomes 007-Slap_Bass_2.sbi: the blank and # together give one
  // underscore, and the one from the trailing blanks is removed. The number keeps entries with
  // equal names in separate files.
  char number[8];
  std::snprintf(number, sizeof number, "%03d", entry);
  std::string file = number;
  std::string tail;
  for (char ch : name) {
    // An entry cut short in the library file can have zero bytes in its name, so the name ends at
    // the first.
    if (ch == '\0') break;
    const bool plain = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                       (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
    if (plain) {
      tail += ch;
    } else if (!tail.empty() && tail.back() != '_') {
      // The test for an empty tail drops leading blanks and signs, as a dash joins the tail to the
      // number.
      tail += '_';
    }
  }
  while (!tail.empty() && tail.back() == '_') tail.pop_back();
  // A name with nothing usable leaves the bare number, as in 005.sbi.
  if (!tail.empty()) file += "-" + tail;
  return file + extension;
}

bool EndsWithIbk(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the unsigned step. DRUMS.IBK counts as .ibk.
  for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return extension == ".ibk";
}

int ExportDirectory(const BankOptions& options, const std::string& directory,
                    const std::vector<int>& entries, const song::InstrumentBank& bank,
                    std::ostream& out, std::ostream& err) {
  const std::string& shown_target = options.paths[0];
  const bool opli = options.format == "opli";
  const std::string target = HostName(directory, shown_target);
  std::error_code failure;
  // A directory that exists already is no failure here; the second test catches a target that is
  // something else, such as a plain file.
  fs::create_directories(target, failure);
  if (failure || !fs::is_directory(target)) {
    err << kCommand << ": cannot make the directory " << shown_target << '\n';
    return 1;
  }
  platform::HostFileSystem target_files(platform::HostFileSystem::DefaultDrives(),
                                        fs::absolute(target).string());
  // Names the tool makes up, in a folder that may be shared: none is written through a
  // link, and a refused one leaves the folder as it was.
  std::vector<platform::NamedFile> exports;
  // Every image is built in memory before the first write.
  for (const int entry : entries) {
    const std::string name = SavedName(bank.BankNames[entry]);
    exports.push_back(
        {ExportFileName(entry, bank.BankNames[entry], opli ? ".opli" : ".sbi"),
         opli ? song::OpliFileImage(bank.BankInstruments[entry], name)
              : song::SbiFileImage(bank.BankInstruments[entry], name)});
  }
  std::string failed;
  if (const platform::ErrorNumber error =
          platform::WriteFilesInFolder(target_files, "", exports, failed)) {
    err << kCommand << ": cannot write " << (fs::path(shown_target) / failed).string() << ": "
        << platform::ErrorWords(error) << '\n';
    return 1;
  }
  // Paths are listed only once the write has succeeded, with the directory as the user typed it
  // rather than the resolved target.
  for (const platform::NamedFile& file : exports)
    out << (fs::path(shown_target) / file.name).string() << '\n';
  return 0;
}

int ExportIbk(const BankOptions& options, const std::string& directory,
              const std::vector<int>& entries, const song::InstrumentBank& bank,
              std::ostream& out, std::ostream& err) {
  const std::string& shown_target = options.paths[0];
  // A full library of 199 entries goes over this limit, so it needs --pick; the check comes before
  // anything is written.
  if (entries.size() > song::kIbkInstruments) {
    err << kCommand << ": an IBK bank holds " << song::kIbkInstruments << " instruments, not "
        << entries.size() << ": choose them with --pick\n";
    return 1;
  }
  std::vector<song::NamedSound> sounds;
  std::vector<std::string> cut;
  for (const int entry : entries) {
    const std::string name = SavedName(bank.BankNames[entry]);
    // The length is counted in code page 437, one byte a character; after conversion to UTF-8 an
    // accented letter would count as more. The whole name still goes into `sounds`, and the cut
    // form serves the report.
    if (name.size() > song::kIbkNameCharacters)
      cut.push_back("entry " + std::to_string(entry) + ", " + platform::Cp437TextToUtf8(name) +
                    ", is named " +
                    platform::Cp437TextToUtf8(name.substr(0, song::kIbkNameCharacters)) +
                    " in the bank");
    sounds.push_back({bank.BankInstruments[entry], name});
  }
  const fs::path target = HostName(directory, shown_target);
  // A target such as a bare DRUMS.ibk has an empty parent path, and "." stands in so that
  // absolute() gets a real folder.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  platform::HostFileSystem files(platform::HostFileSystem::DefaultDrives(),
                                 fs::absolute(folder).string());
  if (const platform::ErrorNumber error = platform::WriteWholeFile(
          files, target.filename().string(), song::IbkFileImage(sounds))) {
    err << kCommand << ": cannot write " << shown_target << ": " << platform::ErrorWords(error) << '\n';
    return 1;
  }
  out << shown_target << ": " << sounds.size()
      << (sounds.size() == 1 ? " instrument\n" : " instruments\n");
  for (const std::string& line : cut) out << line << '\n';
  return 0;
}

}  // namespace

int Export(const BankOptions& options, const std::string& directory, std::ostream& out,
           std::ostream& err) {
  if (options.paths.size() != 1) {
    err << kCommand << ": name one directory, or one FILE.ibk\n";
    return 2;
  }
  const bool ibk = EndsWithIbk(options.paths[0]);
  // With .ibk the format may be absent or ibk; otherwise it may be absent, sbi or opli, where
  // absent means SBI. So `OUT --format ibk` and `OUT.ibk --format sbi` both stop here, before the
  // library is read.
  if (ibk ? !options.format.empty() && options.format != "ibk" : options.format == "ibk") {
    err << kCommand << ": a name ending in .ibk is an IBK bank, any other a directory of "
                       "--format sbi or opli files\n";
    return 2;
  }
  Library library;
  if (!ReadExistingLibrary(directory, kCommand, library, err)) return 1;
  const song::InstrumentBank& bank = *library.bank;
  int missing = 0;
  const auto entries = PickedEntries(options.picks, bank.BankCount, missing);
  if (!entries) {
    err << kCommand << ": the library holds " << bank.BankCount << " instruments, not entry "
        << missing << '\n';
    return 1;
  }
  // Reached only with an empty library and no --pick: with 0 entries, `--pick 1` has already
  // failed above with `missing` at 1.
  if (entries->empty()) {
    out << "the library holds no instruments; nothing written\n";
    return 0;
  }
  return ibk ? ExportIbk(options, directory, *entries, bank, out, err)
             : ExportDirectory(options, directory, *entries, bank, out, err);
}

}  // namespace wavelorn::banktool
