#include "platform/host/dos_path.h"

#include <algorithm>
#include <cstddef>

#include "platform/error_number.h"
#include "platform/text_conversions.h"

namespace wavelorn::platform {
namespace {

using Components = std::vector<std::string>;

// Runs of separators and a trailing one yield no empty components, so "//a/b/" gives a, b. With
// `dos` false a backslash stays part of the name, as POSIX allows.
Components Split(const std::string& text, bool dos) {
  Components components;
  std::string component;
  for (char ch : text) {
    if (ch == '/' || (dos && ch == '\\')) {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component += ch;
    }
  }
  if (!component.empty()) components.push_back(component);
  return components;
}

std::string Join(const Components& components) {
  std::string path;
  for (const std::string& component : components) path += "/" + component;
  // An empty list is the root itself, which would otherwise come out as an empty string.
  return path.empty() ? "/" : path;
}

const DriveMount* FindDrive(const std::vector<DriveMount>& drives, char letter) {
  for (const DriveMount& drive : drives)
    if (drive.letter == UpperLetter(letter)) return &drive;
  return nullptr;
}

bool StartsWith(const Components& path, const Components& prefix) {
  // The size test must come first: std::equal reads as many components of `path` as `prefix` has.
  return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// The drive holding the path most closely (drives may nest: C: is the root of all).
const DriveMount* HoldingDrive(const std::vector<DriveMount>& drives, const Components& path) {
  const DriveMount* best = nullptr;
  size_t best_depth = 0;
  for (const DriveMount& drive : drives) {
    const Components root = Split(drive.host_directory, false);
    // With C: at "/" and D: at "/srv/music", /srv/music/a lies in both, and D: wins by depth 2
    // over 0. On equal depth the earlier drive stays.
    if (StartsWith(path, root) && (best == nullptr || root.size() > best_depth)) {
      best = &drive;
      best_depth = root.size();
    }
  }
  return best;
}

// Walks `steps` from `start`, never above its first `floor` components.
Components Walk(Components start, size_t floor, const Components& steps) {
  for (const std::string& step : steps) {
    if (step == ".") continue;
    if (step == "..") {
      // A ".." at the floor is dropped without an error: from srv, music with floor 2, "..\x"
      // gives srv, music, x.
      if (start.size() > floor) start.pop_back();
      continue;
    }
    start.push_back(step);
  }
  return start;
}

}  // namespace

ErrorNumber HostPathOf(const PathContext& context, const std::string& dos_name,
                       std::string& host_path, bool* at_drive_root) {
  if (dos_name.empty() || dos_name.find('\0') != std::string::npos) return kBadFileName;
  const Components base = Split(context.base_directory, false);
  const DriveMount* current = HoldingDrive(context.drives, base);
  const size_t current_floor = current ? Split(current->host_directory, false).size() : 0;

  std::string rest = dos_name;
  const DriveMount* drive = nullptr;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = FindDrive(context.drives, rest[0]);
    if (drive == nullptr) return kDeviceUnavailable;
    rest = rest.substr(2);
  }
  const bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // With no current directory known (one that cannot be named), a name without a drive
  // stands for nothing: the root would be the wrong place, not a fallback.
  if (drive == nullptr && context.base_directory.empty()) return kPathNotFound;
  const Components steps = Split(rest, true);

  Components walked;
  size_t floor = 0;
  if (drive != nullptr) {
    // A drive letter always starts at the drive's root, so "C:" is the root of C as in
    // the selector's drive paths.
    walked = Split(drive->host_directory, false);
    floor = walked.size();
  } else if (rooted) {
    walked = current ? Split(current->host_directory, false) : Components{};
    floor = walked.size();
  } else {
    walked = base;
    floor = current_floor;
  }
  walked = Walk(walked, floor, steps);
  if (at_drive_root) *at_drive_root = walked.size() == floor;
  host_path = Join(walked);
  return kNoError;
}

std::string DosPathOf(const std::vector<DriveMount>& drives, const std::string& host_path) {
  const Components path = Split(host_path, false);
  const DriveMount* drive = HoldingDrive(drives, path);
  if (drive == nullptr) return {};
  std::string dos = std::string(1, drive->letter) + ":";
  // Starts past the drive's own components, so a path equal to the drive's directory adds nothing
  // to the letter and colon.
  for (size_t i = Split(drive->host_directory, false).size(); i < path.size(); ++i) {
    if (path[i].find('\\') != std::string::npos) return {};
    dos += "\\" + path[i];
  }
  return dos;
}

char DriveOf(const std::vector<DriveMount>& drives, const std::string& host_path) {
  const DriveMount* drive = HoldingDrive(drives, Split(host_path, false));
  return drive ? drive->letter : 0;
}

}  // namespace wavelorn::platform
