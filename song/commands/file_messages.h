#pragma once
// Messages of the file commands, shown in the message frame until a key is pressed, as
// the file-error handlers show theirs.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::song::commands {

inline constexpr std::string_view kLoadFailure = "Error loading. Can't read file!?";
inline constexpr std::string_view kImportFailure = "Error importing. Converter failed!?";
inline constexpr std::string_view kWriteFailure = "Error writing. Disk full!?";
inline constexpr std::string_view kBankFailure = "Error saving WAVELORN.BNK!?";

// What a load that could not read `name` says: for what is not a plain file (a pipe, a
// device, a directory), what it is, since "can't read" would hide why; else
// kLoadFailure.
std::string LoadFailureMessage(platform::FileSystem& files, const std::string& name,
                               platform::ErrorNumber error);

// Saves the screen in page 3 and draws the message frame with `text` at row 24 from
// `column`, in `foreground` on the frame's background.
void DrawMessage(Tracker& tracker, int column, int foreground, std::string_view text);
// A message centred in the frame until a key is pressed; the screen under it comes back.
void ShowFileMessage(Tracker& tracker, std::string_view message);

}  // namespace wavelorn::song::commands
