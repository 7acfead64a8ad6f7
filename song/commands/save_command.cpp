// The save command: asks for a name, offers to overwrite an existing file, writes the
// song and confirms. The song goes to a scratch file beside the target, which replaces
// the target only once it is complete: a failed save leaves the old file as it was.

#include <memory>
#include <string>

#include "platform/host_names.h"
#include "song/commands/commands.h"
#include "song/commands/file_messages.h"
#include "song/hsc_file.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/keys.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::song::commands {
using screen::InstallHandler;
using screen::RaiseError;
using shell::ErrorHandler;
using enum platform::ErrorNumber;

namespace {

constexpr int kFieldRow = 30;
constexpr int kFieldColumn = 30;
constexpr int kFieldWidth = 40;

// A song imported from TUNE.DFM is offered as TUNE.HSC beside it.
std::string OfferedName(const std::string& current) {
  std::string name = current;
  const size_t at = screen::UpperCase(name).find(".DFM");
  if (at != std::string::npos) name.replace(at, 4, ".HSC");
  return name;
}

// A name typed without an extension is given ".HSC", so that the song is among those the
// file selector lists and can be loaded again; any extension typed is kept. A name that
// ends in a separator, "." or "..", names a folder and stays as typed, to be refused as
// such.
std::string WithSongExtension(std::string name) {
  const size_t separator = name.find_last_of("\\/:");
  const size_t leaf = separator == std::string::npos ? 0 : separator + 1;
  if (name.find_first_not_of('.', leaf) == std::string::npos) return name;
  const size_t dot = name.rfind('.');
  const bool has_dot = dot != std::string::npos && dot > leaf;
  if (!has_dot) return name + ".HSC";
  // "TUNE." has an empty extension, which the selector lists no better than none.
  if (dot + 1 == name.size()) return name + "HSC";
  return name;
}

// The question for a file that exists and is not empty; true to go on and replace it.
bool ConfirmOverwrite(Tracker& tracker, const std::string& name) {
  const screen::KeyModeScope key_mode(tracker, platform::KeyMode::kText);
  DrawMessage(tracker, 27, 12, "File exist, overwrite? (Y/N)");
  for (;;) {
    const std::string key = screen::UpperCase(screen::PollKey(tracker));
    if (key == "N" || screen::IsCharacterKey(key, screen::kEscKey)) return false;
    if (key == "Y") {
      tracker.errors.FileErrorCode = kNoError;
      InstallHandler(tracker, ErrorHandler::kOverwriteFailure);
      // Replacing, unlike deleting, would get past a read-only file: it is refused here.
      if (tracker.platform.files->IsReadOnly(name)) RaiseError(tracker, kPermissionDenied);
      return tracker.errors.FileErrorCode == kNoError;
    }
    // Only a key that is no answer lets the song go on here: an answer closes the
    // question at once, as WaitKey hands its key back.
    screen::PollPlayback(tracker);
  }
}

// A write that fails stops the save; the old file stays. A refusal to replace the
// file is the overwrite failure; a directory that went away meanwhile leaves a name
// that cannot be a file; anything else, most likely a full disk, says so.
void ReportWriteFailure(Tracker& tracker, platform::ErrorNumber error) {
  if (error == kPermissionDenied || error == kFileNotFound || error == kPathNotFound) {
    InstallHandler(tracker, error == kPermissionDenied ? ErrorHandler::kOverwriteFailure
                                                       : ErrorHandler::kInvalidFileName);
    RaiseError(tracker, error);
    return;
  }
  ShowFileMessage(tracker, kWriteFailure);
  tracker.errors.FileErrorCode = error;
}

void Save(Tracker& tracker) {
  std::string& name = tracker.keys.InputText;
  screen::SetColours(tracker, 7, 0);
  tracker.screen().SetCursor(kFieldRow, 25);
  screen::PrintLine(tracker, "File:");
  screen::SetColours(tracker, 10, 0);
  tracker.screen().SetCursor(kFieldRow, kFieldColumn);
  screen::PrintLine(tracker, platform::HostNameToScreen(tracker.song.CurrentFileName));
  // The field edits the name as the screen shows it; what was left of the offered name
  // keeps its host form, and what was typed becomes UTF-8.
  const std::string offered = OfferedName(tracker.song.CurrentFileName);
  name = platform::HostNameToScreen(offered);
  screen::EditField(tracker, kFieldRow, kFieldColumn, kFieldWidth, 10, 0);
  if (name.empty() || name == screen::EscapeText()) return;
  const std::string host_name =
      WithSongExtension(platform::ScreenTextToHostName(name, offered));

  platform::FileSystem* files = tracker.platform.files;
  tracker.errors.FileErrorCode = kNoError;
  InstallHandler(tracker, ErrorHandler::kInvalidFileName);
  std::unique_ptr<platform::FileWriter> file;
  const platform::ErrorNumber opened =
      files ? files->CreateWriter(host_name, file) : kDeviceUnavailable;
  // A song already there, in a folder that may not be written, has a name that is a
  // file all right: it is the file that cannot be replaced, so the question comes first
  // and the answer Y meets the overwrite failure, as for a read-only file.
  if (opened == kPermissionDenied && files->Status(host_name).size_bytes != 0) {
    if (ConfirmOverwrite(tracker, host_name)) RaiseError(tracker, kPermissionDenied);
    return;
  }
  if (opened != kNoError) RaiseError(tracker, opened);
  if (tracker.errors.FileErrorCode != kNoError || !file) return;

  if (files->Status(host_name).size_bytes != 0 && !ConfirmOverwrite(tracker, host_name)) return;

  platform::ErrorNumber error =
      song::WriteSongFile(tracker.song, *file, [&] { screen::PollPlayback(tracker); });
  if (error == kNoError) error = file->Commit();
  if (error != kNoError) {
    ReportWriteFailure(tracker, error);
    return;
  }
  screen::MarkSongClean(tracker);
  DrawMessage(tracker, 32, 30, "Save complete.");
  screen::WaitKey(tracker);
}

}  // namespace

void SaveCommand(Tracker& tracker) {
  screen::CopyPage(tracker, 0, screen::kDialogSavePage);
  Save(tracker);
  screen::CopyPage(tracker, screen::kDialogSavePage, 0);
  // The save's own handlers are for its own steps; every later failure goes to the
  // general handler again.
  InstallHandler(tracker, ErrorHandler::kGeneral);
}

}  // namespace wavelorn::song::commands
