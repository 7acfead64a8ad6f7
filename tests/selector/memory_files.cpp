/*
 * Answers the selector's file calls from a map of directories, each holding its entries by name.
 * The methods that add files and directories all end in Add, which first creates the parent
 * directories up to the drive's root. Listing and status calls then look paths up in that tree,
 * while drive letters and current directories come from a map of their own. Creating and deleting
 * files is refused.
 */
#include "tests/selector/memory_files.h"

#include <algorithm>

namespace wavelorn::testing {

using namespace platform;  // the error numbers

namespace {

bool IsRoot(const std::string& directory) { return directory.size() == 2 && directory[1] == ':'; }

}  // namespace

void MemoryFiles::AddDrive(char letter, const std::string& current_directory) {
  drives_[letter] = current_directory;
  tree_[std::string(1, letter) + ":"];
  if (!current_directory.empty()) AddDirectory(current_directory);
}

void MemoryFiles::AddFile(const std::string& path) { Add(path, false); }

void MemoryFiles::AddDirectory(const std::string& given) {
  // One closing backslash is dropped so that a directory has a single key: "C:\" becomes "C:",
  // which is then recognised as a root.
  const std::string path =
      given.size() > 2 && given.back() == '\\' ? given.substr(0, given.size() - 1) : given;
  if (IsRoot(path)) {
    tree_[path];
    return;
  }
  Add(path, true);
}

void MemoryFiles::AddNumbered(const std::string& directory, const std::string& prefix, int count,
                              const std::string& suffix, bool directories) {
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    // Pads to three digits, 7 to "007". The min keeps the subtraction from wrapping below zero for
    // numbers of four digits or more.
    number.insert(0, 3 - std::min<size_t>(number.size(), 3), '0');
    Add(directory + "\\" + prefix + number + suffix, directories);
  }
}

void MemoryFiles::Add(const std::string& path, bool is_directory) {
  const size_t backslash = path.rfind('\\');
  const std::string parent = path.substr(0, backslash);
  const std::string name = path.substr(backslash + 1);
  // Add and AddDirectory call each other, one level up each time, and stop only at a root. A path
  // must therefore begin with a drive letter and a colon.
  AddDirectory(parent);
  tree_[parent][name] = is_directory;
  // Gives a new directory its own, possibly empty, listing. Without it, listing an empty directory
  // would fail with kPathNotFound.
  if (is_directory) tree_[path];
}

platform::ErrorNumber MemoryFiles::ReadFile(const std::string& path, size_t,
                                            std::vector<uint8_t>& contents) {
  contents.clear();
  return Exists(path) ? kNoError : kFileNotFound;
}

platform::ErrorNumber MemoryFiles::CreateWriter(const std::string&,
                                                std::unique_ptr<platform::FileWriter>&) {
  return kPermissionDenied;
}

platform::ErrorNumber MemoryFiles::Delete(const std::string&) { return kPermissionDenied; }

platform::FileStatus MemoryFiles::Status(const std::string& path) {
  platform::FileStatus status;
  const size_t backslash = path.rfind('\\');
  if (backslash == std::string::npos) return status;
  const auto directory = tree_.find(path.substr(0, backslash));
  if (directory == tree_.end()) return status;
  const auto entry = directory->second.find(path.substr(backslash + 1));
  if (entry == directory->second.end()) return status;
  status.exists = true;
  status.is_directory = entry->second;
  return status;
}

platform::ErrorNumber MemoryFiles::ListDirectory(const std::string& directory,
                                                 std::vector<platform::DirectoryEntry>& entries) {
  // Recorded before anything can fail, so refused requests are counted too.
  listed.push_back(directory);
  entries.clear();
  if (const auto failure = failures_.find(directory); failure != failures_.end())
    return failure->second;
  const auto found = tree_.find(directory);
  if (found == tree_.end()) return kPathNotFound;
  if (!IsRoot(directory)) entries.push_back({"..", true});
  for (const auto& [name, is_directory] : found->second) entries.push_back({name, is_directory});
  // The sort moves ".." to its place by byte value, behind a name such as "!dir001".
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  return kNoError;
}

std::vector<char> MemoryFiles::Drives() {
  std::vector<char> letters;
  for (const auto& drive : drives_) letters.push_back(drive.first);
  return letters;
}

std::string MemoryFiles::CurrentDirectory(char drive) {
  const auto found = drives_.find(drive);
  return found == drives_.end() ? std::string() : found->second;
}

}  // namespace wavelorn::testing
