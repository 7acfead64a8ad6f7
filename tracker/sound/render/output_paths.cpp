#include "tracker/sound/render/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace wavelorn::sound {
namespace {

// Links followed before a name counts as going nowhere: the kernel's own limit.
constexpr int kMostLinks = 40;

// What a link names, read relative to the folder the link is in.
std::optional<std::string> LinkTarget(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t length = readlink(path.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<size_t>(length) == target.size()) return std::nullopt;
  target.resize(static_cast<size_t>(length));
  if (target[0] == '/') return target;
  return (std::filesystem::path(path).parent_path() / target).string();
}

}  // namespace

FileIdentity IdentityOf(const std::string& host_path) {
  std::string path = host_path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
      return {true, static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), {}};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    const std::optional<std::string> target = LinkTarget(path);
    if (!target) break;
    path = *target;
  }
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
  if (failure) return {false, 0, 0, path};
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
