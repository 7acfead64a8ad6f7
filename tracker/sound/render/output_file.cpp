/*
 * Turns a path, or a folder and a name in it, into an OutputFile that owns a writer from the file
 * platform. When no writer can be made, the reason goes to err and the caller gets a null pointer,
 * to be checked before use.
 */
#include "tracker/sound/render/output_file.h"

#include <filesystem>

#include "platform/error_number.h"

namespace wavelorn::sound {

std::unique_ptr<OutputFile> OpenOutputFile(platform::FileSystem& files, const std::string& path,
                                           std::ostream& err) {
  std::unique_ptr<platform::FileWriter> writer;
  if (const platform::ErrorNumber error = files.CreateWriter(path, writer)) {
    err << "wavelorn render: cannot write " << path << ": " << platform::ErrorWords(error) << '\n';
    return nullptr;
  }
  return std::make_unique<OutputFile>(path, std::move(writer));
}

std::unique_ptr<OutputFile> OpenOutputFileInFolder(platform::FileSystem& files,
                                                   const std::string& folder,
                                                   const std::string& name, std::ostream& err) {
  // Only the messages and the OutputFile use the joined path; the platform gets folder and name
  // apart, which lets it treat a link called name differently.
  const std::string path = (std::filesystem::path(folder) / name).string();
  std::unique_ptr<platform::FileWriter> writer;
  if (const platform::ErrorNumber error = files.CreateWriterInFolder(folder, name, writer)) {
    err << "wavelorn render: cannot write " << path << ": " << platform::ErrorWords(error) << '\n';
    return nullptr;
  }
  return std::make_unique<OutputFile>(path, std::move(writer));
}

}  // namespace wavelorn::sound
