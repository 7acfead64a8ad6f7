#include "tracker/selector/directory.h"

#include <vector>

#include "platform/host_names.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::selector {
namespace {

constexpr char kCutMark = '~';

const std::string kParentDirectory = "..";

// The directory a search pattern names: everything before its last backslash.
std::string DirectoryOf(const std::string& pattern) {
  const size_t backslash = pattern.rfind('\\');
  return backslash == std::string::npos ? std::string() : pattern.substr(0, backslash);
}

// A file passes when the text from its last dot on is one of the filter's items. Host
// names may hold several dots ("song.old.hsc"): the extension is what follows the last.
bool PassesFilter(const std::string& name, const std::string& upper_filter) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string extension = screen::UpperCase(name.substr(dot));
  // Each item runs from its dot to the next one.
  for (size_t item = upper_filter.find('.'); item != std::string::npos;) {
    const size_t next = upper_filter.find('.', item + 1);
    const size_t length = (next == std::string::npos ? upper_filter.size() : next) - item;
    if (length > 1 && upper_filter.compare(item, length, extension) == 0) return true;
    item = next;
  }
  return false;
}

}  // namespace

std::string ListName(const std::string& name) {
  const auto width = static_cast<size_t>(kListNameWidth);
  std::string shown = platform::HostNameToScreen(name);
  if (shown.size() > width) {
    const size_t dot = shown.rfind('.');
    const bool keep_extension = dot != std::string::npos && dot > 0 && shown.size() - dot <= 4;
    const std::string extension = keep_extension ? shown.substr(dot) : std::string();
    shown = shown.substr(0, width - 1 - extension.size()) + kCutMark + extension;
  }
  shown.resize(width, ' ');
  return shown;
}

void ReadDirectory(Tracker& tracker, std::string pattern, std::string filter) {
  SelectorState& state = tracker.selector;
  for (int list : {kFileList, kDirList}) {
    state.SelectorRow[list] = 1;
    state.SelectorOffset[list] = 0;
  }
  state.FileCount = 0;
  state.DirCount = 0;
  filter = screen::UpperCase(filter);
  const std::string blank(kListNameWidth, ' ');
  for (auto* list : {&state.FileList, &state.DirList}) list->assign(kBlankListEntries + 1, blank);
  for (auto* list : {&state.FileFullNames, &state.DirFullNames})
    list->assign(kBlankListEntries + 1, std::string());

  platform::FileSystem* files = tracker.platform.files;
  if (files == nullptr) return;
  std::vector<platform::DirectoryEntry> entries;
  if (files->ListDirectory(DirectoryOf(pattern), entries) != 0) return;

  // Appends entry n of a list, growing it past the blank entries as needed.
  const auto append = [&blank](std::vector<std::string>& shown, std::vector<std::string>& full,
                               int& count, const std::string& name) {
    ++count;
    if (static_cast<size_t>(count) >= shown.size()) {
      shown.resize(static_cast<size_t>(count) + 1, blank);
      full.resize(static_cast<size_t>(count) + 1);
    }
    shown[static_cast<size_t>(count)] = ListName(name);
    full[static_cast<size_t>(count)] = name;
  };
  // Whatever the platform lists, the way up is listed once.
  bool parent_listed = false;
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.name.empty() || entry.name == ".") continue;
    if (entry.is_directory) {
      if (entry.name == kParentDirectory) {
        if (parent_listed) continue;
        parent_listed = true;
      }
      append(state.DirList, state.DirFullNames, state.DirCount, entry.name);
    } else if (PassesFilter(entry.name, filter)) {
      append(state.FileList, state.FileFullNames, state.FileCount, entry.name);
    }
    screen::PollPlayback(tracker);
  }
}

}  // namespace wavelorn::selector
