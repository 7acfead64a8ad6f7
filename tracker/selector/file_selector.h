#pragma once
// The dialog in which the user picks the song file to load: song files, subdirectories
// and drives side by side in one box.

#include <string>
#include <string_view>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::selector {

// Opens the box with its top-left corner at (top, left), on the directory DrivePaths
// holds for CurrentDrive. On Enter on a file, result becomes the file's full name
// ("C:\srv\music\Song.hsc") and the screen is restored. F1-F4 restore the screen, set
// PendingCommand and leave result as it was; so does Esc, which leaves the box on
// screen for the caller to remove. Where the user walked to stays for the next call.
void FileSelector(Tracker& tracker, int top, int left, std::string& result);

// What a box for other files lists and takes: the same box, walk and keys.
struct SelectorChoice {
  std::string_view filter = ".HSC.DFM.HS2";  // extensions as ReadDirectory takes them
  bool function_keys_leave = true;           // F1-F4 leave for an editor, as above
};
void FileSelector(Tracker& tracker, int top, int left, std::string& result,
                  const SelectorChoice& choice);

}  // namespace wavelorn::selector
