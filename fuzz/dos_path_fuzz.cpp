// Any text as a DOS name: the host path it stands for is absolute, made of plain
// components, and never climbs out of the drive the name starts on, whatever ".."s,
// separators, drive letters or stray bytes it holds. A host path that has a DOS form
// maps back onto itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/host/dos_path.h"

namespace {

using namespace wavelorn;
using namespace wavelorn::platform;

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char ch : path + "/") {
    if (ch != '/') {
      part += ch;
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return parts;
}

bool Within(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the machine; the rest is the name.
  static const std::vector<PathContext> kMachines = {
      {{{'C', "/"}}, "/srv/music/new"},
      {{{'C', "/"}, {'D', "/media/disk"}, {'E', "/media/disk/inner"}}, "/media/disk/songs"},
      {{{'D', "/home/user"}}, "/tmp"},
  };
  const PathContext& machine = kMachines[data[0] % kMachines.size()];
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string host_path;
  bool at_root = false;
  const platform::ErrorNumber error = HostPathOf(machine, name, host_path, &at_root);
  if (error != platform::kNoError) {
    fuzz::Check(error == platform::kBadFileName || error == platform::kDeviceUnavailable,
                "a name is refused as bad or on a missing drive");
    return 0;
  }
  fuzz::Check(!host_path.empty() && host_path[0] == '/', "host paths are absolute");
  fuzz::Check(host_path.find('\0') == std::string::npos, "host paths hold no character 0");
  for (const std::string& part : Components(host_path))
    fuzz::Check(part != "." && part != "..", "host paths hold no . or .. component");
  fuzz::Check(host_path == "/" || host_path.back() != '/', "no trailing separator");

  // The drive the name starts on: its own letter, else the drive holding the current
  // directory. A name without either may only stay below the current drive's root.
  std::string root;
  if (name.size() >= 2 && name[1] == ':') {
    const char letter =
        static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    for (const DriveMount& drive : machine.drives)
      if (drive.letter == letter) root = drive.host_directory;
  } else {
    const char letter = DriveOf(machine.drives, machine.base_directory);
    for (const DriveMount& drive : machine.drives)
      if (drive.letter == letter) root = drive.host_directory;
    if (root.empty()) root = "/";
  }
  fuzz::Check(Within(host_path, root), "a name never leaves its drive");
  fuzz::Check(at_root == (host_path == root), "the drive root is told correctly");

  const std::string dos = DosPathOf(machine.drives, host_path);
  if (!dos.empty()) {
    std::string back;
    fuzz::Check(HostPathOf(machine, dos, back) == 0 && back == host_path,
                "a DOS form names the same host path");
  }
  return 0;
}
