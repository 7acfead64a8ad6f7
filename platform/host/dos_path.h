#pragma once
// How DOS-style names map onto the host's file system. Each drive letter stands for a
// host directory (on a POSIX host drive C: is the root "/", so C:\srv\music is
// /srv/music); relative names are looked up in a base directory, the current directory.

#include <string>
#include <vector>

#include "platform/error_number.h"

namespace wavelorn::platform {

struct DriveMount {
  char letter = 'C';
  std::string host_directory;  // absolute
};

struct PathContext {
  std::vector<DriveMount> drives;  // in letter order
  std::string base_directory;      // absolute host directory for relative names; empty
                                   // when the current directory cannot be named
};

// The host path a DOS-style name stands for ("C:\A\B", "\A\B", "A\B", "NAME"; "/" works
// as "\"). A drive letter starts at the drive's root ("C:" is the root, "C:A" is C:\A).
// "." and ".." are resolved by name, and ".." never climbs above a drive's
// root, as on DOS. Returns kNoError, or kBadFileName for an empty name or one holding a
// character 0, kDeviceUnavailable for a drive letter that stands for nothing, kPathNotFound
// for a name without a drive letter when there is no base directory. `at_drive_root`, when
// given, tells whether the name is the root of its drive.
ErrorNumber HostPathOf(const PathContext& context, const std::string& dos_name,
                       std::string& host_path, bool* at_drive_root = nullptr);

// The DOS form of an absolute host path: "C:\srv\music", "C:" for a drive's root. Empty
// when no drive holds the path or a part of it holds a "\", which a DOS name cannot say.
std::string DosPathOf(const std::vector<DriveMount>& drives, const std::string& host_path);

// The drive whose directory holds the host path, 0 for none.
char DriveOf(const std::vector<DriveMount>& drives, const std::string& host_path);

}  // namespace wavelorn::platform
