/*
 * Compares the names of a render by where they lead. NamesAreDistinct turns each name into a host
 * path, and IdentityOf turns that into a FileIdentity: from stat for what exists, from a resolved
 * path for what does not. The first clash is reported and ends the check.
 */
#include "tracker/sound/render/output_paths.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/host/scratch_files.h"

namespace wavelorn::sound {
FileIdentity IdentityOf(const std::string& host_path) {
  struct stat info {};
  if (stat(host_path.c_str(), &info) == 0)
    return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
  // Not there yet, or a link to nowhere: the name the writer would make the file at.
  std::string path;
  if (platform::ResolveWriteTarget(host_path, path) != platform::kNoError) path = host_path;
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  if (failure) return {false, 0, 0, path};
  // Links are resolved in the part of the path that exists and the rest is tidied as text, so
  // new.wav and ./new.wav compare equal.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, failure);
  return {false, 0, 0, (failure ? absolute.lexically_normal() : resolved).string()};
}

bool NamesAreDistinct(platform::HostFileSystem& files, const std::string& song_path,
                      const std::vector<RenderName>& outputs, std::ostream& err) {
  const auto identity = [&files](const std::string& path) {
    const std::string host = files.HostPath(path);
    return IdentityOf(host.empty() ? path : host);
  };
  const FileIdentity song = identity(song_path);
  std::vector<FileIdentity> seen;
  for (const RenderName& output : outputs) {
    const FileIdentity here = identity(output.path);
    if (here == song) {
      err << "wavelorn render: " << output.option << ' ' << output.path
          << " is the song itself; name another "
          << (output.option == "--stems" ? "directory" : "file") << '\n';
      return false;
    }
    // seen[k] belongs to outputs[k], since every output that gets past the checks is added once,
    // in order; the message relies on this.
    for (size_t k = 0; k < seen.size(); ++k) {
      if (seen[k] != here) continue;
      err << "wavelorn render: " << outputs[k].option << ' ' << outputs[k].path << " and "
          << output.option << ' ' << output.path << " name the same file\n";
      return false;
    }
    seen.push_back(here);
  }
  return true;
}

}  // namespace wavelorn::sound
