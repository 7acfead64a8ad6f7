#pragma once
// How a save reaches the disk on a POSIX host. The bytes go to a hidden scratch file
// beside the target, ".NAME.saving-PID-N", which is renamed over the target once it is
// complete, so a full disk, a kill or a crash never costs the file that was there.
//
// Everything happens relative to the open folder, by the target's last name alone: the
// scratch file is made with O_EXCL and O_NOFOLLOW, and the rename replaces whatever
// stands at the name itself, never a file a link there points to.
//
// The scratch file is made only when the first byte is written, not when the writer is
// prepared: a save waiting on its overwrite question leaves nothing behind when the
// program is ended there. Every failure removes it. What a killed process could not
// remove is removed by the next save of the same target, once no process of that
// number runs any more.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/host/file_descriptor.h"

namespace wavelorn::platform {

// The file a write of `host_path`, a name the user typed, must replace: a symbolic link
// is followed to the file it names, even when that file does not exist yet, so the link
// itself is never replaced. A link that the kernel would not follow for an open either
// (one in a sticky folder anyone may write, owned neither by us nor by the folder's
// owner) is refused with kLinkRefused. Returns 0, or an error number for a chain of
// links that never ends.
ErrorNumber ResolveWriteTarget(const std::string& host_path, std::string& target);

// What to do when a link stands at the target's name as the writer commits.
enum class LinkAtTarget {
  kReplace,  // the name was resolved already: whatever is there now is replaced
  kRefuse,   // a name the program made up: a link there is refused, never followed
};

// A writer for `leaf` inside the open directory `folder`. `serial` tells apart the
// scratch files of one process.
std::unique_ptr<FileWriter> MakeScratchWriter(FileDescriptor folder, std::string leaf,
                                              uint64_t serial, LinkAtTarget link);

// Removes the scratch files of `leaf` in `folder` whose process no longer runs.
void RemoveStaleScratchFiles(int folder, const std::string& leaf);

}  // namespace wavelorn::platform
