#include "tracker/sound/render/output_file.h"

#include "platform/error_number.h"

namespace wavelorn::sound {

std::string FileFailure(platform::ErrorNumber error) {
  switch (error) {
    case platform::kFileNotFound:
      return "no such file";
    case platform::kPathNotFound:
      return "no such directory";
    case platform::kPermissionDenied:
      return "permission denied";
    case platform::kDiskFull:
      return "the disk is full";
    case platform::kPathFileAccessError:
      return "not a plain file (a directory, a device or a pipe)";
    default:
      return "error " + std::to_string(error);
  }
}

std::unique_ptr<OutputFile> OpenOutputFile(platform::FileSystem& files, const std::string& path,
                                           std::ostream& err) {
  std::unique_ptr<platform::FileWriter> writer;
  if (const platform::ErrorNumber error = files.CreateWriter(path, writer)) {
    err << "wavelorn render: cannot write " << path << ": " << FileFailure(error) << '\n';
    return nullptr;
  }
  return std::make_unique<OutputFile>(path, std::move(writer));
}

}  // namespace wavelorn::sound
