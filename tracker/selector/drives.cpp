#include "tracker/selector/drives.h"

#include <string>

#include "platform/text_conversions.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::selector {
namespace {

constexpr int kDefaultDrive = 3;  // C:

char DriveLetter(int drive) { return static_cast<char>('A' + drive - 1); }

// A root comes back as "C:\"; the selector keeps paths without the trailing backslash
// so that appending "\" and a name always gives a well-formed path.
std::string WithoutTrailingBackslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

int DriveNumber(char letter) {
  letter = platform::UpperLetter(letter);
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
}

FloppyDrives ReadFloppyTypes(Tracker& tracker) {
  FloppyDrives floppies;
  platform::FileSystem* files = tracker.platform.files;
  if (files == nullptr) return floppies;
  for (char letter : files->Drives()) {
    if (DriveNumber(letter) == 1) floppies.a_exists = true;
    if (DriveNumber(letter) == 2) floppies.b_exists = true;
  }
  return floppies;
}

void DetectDrives(Tracker& tracker) {
  SelectorState& state = tracker.selector;
  tracker.screen().SetMode(25);
  const FloppyDrives floppies = ReadFloppyTypes(tracker);
  screen::InstallHandler(tracker, shell::ErrorHandler::kSilentResume);

  state.DrivePaths.fill({});
  state.DriveList.fill({});
  state.DriveCount = 0;
  if (floppies.a_exists) state.DrivePaths[1] = "A:";
  if (floppies.b_exists) state.DrivePaths[2] = "B:";

  // A drive that does not answer gives no current directory and so stays absent.
  if (platform::FileSystem* files = tracker.platform.files) {
    state.DrivePaths[0] = WithoutTrailingBackslash(files->CurrentDirectory(files->CurrentDrive()));
    for (char letter : files->Drives()) {
      const int drive = DriveNumber(letter);
      if (drive < 3) continue;  // floppies are never probed
      state.DrivePaths[drive] =
          WithoutTrailingBackslash(files->CurrentDirectory(DriveLetter(drive)));
    }
  }

  for (int drive = 1; drive <= kDriveLetters; ++drive) {
    if (state.DrivePaths[drive].empty()) continue;
    state.DriveList[++state.DriveCount] = std::string(1, DriveLetter(drive)) + ":";
  }
  const int current = state.DrivePaths[0].empty() ? 0 : DriveNumber(state.DrivePaths[0][0]);
  state.CurrentDrive = current != 0 ? current : kDefaultDrive;

  screen::SetColours(tracker, 7, 0);
  tracker.screen().ClearScreen();
}

}  // namespace wavelorn::selector
