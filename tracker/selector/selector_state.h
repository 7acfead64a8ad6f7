#pragma once
// What the file selector knows of the machine and of the directory it shows: the drives
// found at start-up, the directory shown on each, the two lists of the directory being
// shown and where the selector's cursor stands in each of its three lists.

#include <array>
#include <string>
#include <vector>

namespace wavelorn::selector {

inline constexpr int kDriveLetters = 26;   // A: to Z:, A = 1
inline constexpr int kListNameWidth = 12;  // characters of a name in the lists
// Entries 1 to this many of each list exist even in an empty directory, as blanks.
inline constexpr int kBlankListEntries = 15;

// The selector's lists, by number.
inline constexpr int kFileList = 1;
inline constexpr int kDirList = 2;
inline constexpr int kDriveList = 3;

struct SelectorState {
  // Entry 0: the current directory of the current drive at start-up. Entry d (A = 1):
  // the directory shown for drive d in DOS form ("C:\srv\music", "C:" for a root),
  // empty when drive d does not exist.
  std::array<std::string, kDriveLetters + 1> DrivePaths{};
  std::array<std::string, kDriveLetters + 1> DriveList{};  // 1..DriveCount: "A:", "C:", ...
  int DriveCount = 0;
  int CurrentDrive = 0;  // 1-26, the drive the selector shows

  // 1..FileCount and 1..DirCount: the names as the lists show them, 12 characters wide.
  // A host name longer than that is shown cut, with a "~" where the cut is. The lists
  // hold whatever a directory holds; entry 0 is unused, and at least entries 1 to
  // kBlankListEntries exist.
  std::vector<std::string> FileList;
  std::vector<std::string> DirList;
  // The whole names behind the list entries, as the host stores them: what a chosen
  // entry opens. Empty behind a placeholder, which is how a placeholder is told apart
  // from a file or directory that happens to carry the same text.
  std::vector<std::string> FileFullNames;
  std::vector<std::string> DirFullNames;
  int FileCount = 0;
  int DirCount = 0;

  // Per list (1 files, 2 directories, 3 drives): the cursor row in the list's window
  // (1-13) and how far the window is scrolled. The selected entry is row + offset.
  std::array<int, 4> SelectorRow{};
  std::array<int, 4> SelectorOffset{};
};

}  // namespace wavelorn::selector
