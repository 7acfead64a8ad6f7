// The file selector over directories of odd names: bytes that are not UTF-8, names of
// up to 255 bytes, thousands of entries, driven by arbitrary keys. The lists hold the
// directory within their 12 columns, and a chosen file is one that was listed.
//
// Input: one byte, the number of key bytes at the end; then entry records of a flags
// byte (bit 7: a directory), a name length, a repeat count (times 16) and the name's
// bytes. Every directory lists the same entries, so the keys can walk down for ever.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/headless/headless_platform.h"
#include "tracker/selector/directory.h"
#include "tracker/selector/file_selector.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/startup.h"
#include "tracker/tracker.h"

namespace {

using namespace wavelorn;

constexpr size_t kMostEntries = 5000;

class OddDirectories : public platform::FileSystem {
 public:
  explicit OddDirectories(std::vector<platform::DirectoryEntry> entries)
      : entries_(std::move(entries)) {}
  platform::ErrorNumber ReadFile(const std::string&, size_t,
                                 std::vector<uint8_t>& contents) override {
    contents.clear();
    return platform::kFileNotFound;
  }
  platform::ErrorNumber CreateWriter(const std::string&,
                                     std::unique_ptr<platform::FileWriter>& writer) override {
    writer.reset();
    return platform::kPermissionDenied;
  }
  platform::ErrorNumber Delete(const std::string&) override { return platform::kPermissionDenied; }
  platform::FileStatus Status(const std::string&) override { return {}; }
  platform::ErrorNumber ListDirectory(const std::string&,
                                      std::vector<platform::DirectoryEntry>& entries) override {
    entries = entries_;
    return platform::kNoError;
  }
  std::vector<char> Drives() override { return {'C'}; }
  std::string CurrentDirectory(char) override { return "C:\\music"; }
  char CurrentDrive() override { return 'C'; }

 private:
  std::vector<platform::DirectoryEntry> entries_;
};

std::vector<platform::DirectoryEntry> Entries(const uint8_t* data, size_t size) {
  std::vector<platform::DirectoryEntry> entries;
  size_t at = 0;
  while (at + 3 <= size && entries.size() < kMostEntries) {
    const bool is_directory = (data[at] & 0x80) != 0;
    const size_t length = data[at + 1];
    const int repeat = 1 + data[at + 2] * 16;
    at += 3;
    std::string name;
    for (size_t i = 0; i < length && at < size; ++i, ++at) {
      // A host name holds neither a separator nor a character 0; the host lists no
      // name with a backslash, which no DOS-style name could reach.
      if (data[at] != '/' && data[at] != 0 && data[at] != '\\') name += static_cast<char>(data[at]);
    }
    if (name.empty() || name == ".") continue;
    for (int copy = 0; copy < repeat && entries.size() < kMostEntries; ++copy) {
      std::string numbered = copy == 0 ? name : std::to_string(copy) + name;
      if (numbered.size() > 255) numbered.resize(255);
      entries.push_back({numbered, is_directory || numbered == ".."});
    }
  }
  // A directory holds each name once, sorted as the host lists it.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const auto& a, const auto& b) { return a.name == b.name; }),
                entries.end());
  return entries;
}

const std::array<std::string, 16> kKeys = {
    platform::keys::kUp,   platform::keys::kDown,
    platform::keys::kPgUp, platform::keys::kPgDn,
    platform::keys::kHome, platform::keys::kEnd,
    platform::keys::kLeft, platform::keys::kRight,
    platform::keys::kTab,  platform::keys::kEnter,
    platform::keys::kDown, platform::keys::kEnd,
    platform::keys::kF1,   "a",
    platform::keys::kEsc,  platform::keys::kEnter,
};

// The lists hold the whole directory (less "." and files of other kinds), and every
// name shows 12 characters wide.
void CheckLists(const selector::SelectorState& state, size_t entries) {
  fuzz::Check(state.FileCount >= 0 && state.DirCount >= 0, "the counts are not negative");
  fuzz::Check(state.FileList.size() > static_cast<size_t>(state.FileCount) &&
                  state.FileFullNames.size() > static_cast<size_t>(state.FileCount),
              "the file list has room for its entries");
  fuzz::Check(state.DirList.size() > static_cast<size_t>(state.DirCount) &&
                  state.DirFullNames.size() > static_cast<size_t>(state.DirCount),
              "the directory list has room for its entries");
  // A placeholder has no full name; everything else is an entry of the directory.
  size_t listed = 0;
  for (int i = 1; i <= state.FileCount; ++i) listed += !state.FileFullNames[i].empty();
  for (int i = 1; i <= state.DirCount; ++i) listed += !state.DirFullNames[i].empty();
  fuzz::Check(listed <= entries, "the lists hold no more than the directory");
  for (int i = 1; i <= state.FileCount; ++i)
    fuzz::Check(state.FileList[i].size() == selector::kListNameWidth, "file names are 12 wide");
  for (int i = 1; i <= state.DirCount; ++i)
    fuzz::Check(state.DirList[i].size() == selector::kListNameWidth, "directory names are 12 wide");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t key_count = std::min<size_t>(data[0], size - 1);
  const size_t entry_bytes = size - 1 - key_count;
  std::vector<platform::DirectoryEntry> entries = Entries(data + 1, entry_bytes);
  const size_t entry_count = entries.size();
  OddDirectories files(std::move(entries));

  auto host = std::make_unique<platform::HeadlessPlatform>();
  host->platform.files = &files;
  auto tracker = std::make_unique<Tracker>(host->platform);
  shell::ConnectServices(*tracker);
  for (size_t i = 0; i < key_count; ++i)
    host->keyboard.Key(kKeys[data[1 + entry_bytes + i] % kKeys.size()]);

  std::string result;
  try {
    shell::PrepareKeyTexts(*tracker);
    shell::Initialise(*tracker);
    selector::FileSelector(*tracker, 15, 13, result);
  } catch (const platform::ScriptEnded&) {
  }
  CheckLists(tracker->selector, entry_count);
  if (!result.empty()) {
    const size_t slash = result.rfind('\\');
    fuzz::Check(slash != std::string::npos, "a chosen file has a directory");
    const std::string leaf = result.substr(slash + 1);
    bool listed = false;
    for (int i = 1; i <= tracker->selector.FileCount; ++i)
      listed = listed || tracker->selector.FileFullNames[i] == leaf;
    fuzz::Check(listed, "a chosen file is one the list showed");
  }
  return 0;
}
