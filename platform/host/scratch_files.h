#pragma once
// How a save reaches the disk on a POSIX host. The bytes go to a hidden scratch file
// beside the target, ".NAME.saving-PID-N", which is renamed over the target once it is
// complete, so a full disk, a kill or a crash never costs the file that was there.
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

namespace wavelorn::platform {

// The file a write of `host_path` must replace: a symbolic link is followed to the file
// it names, even when that file does not exist yet, so the link itself is never
// replaced. Returns 0, or an error number for a chain of links that never ends.
ErrorNumber ResolveWriteTarget(const std::string& host_path, std::string& target);

// A writer for `target` (absolute, resolved). `serial` tells apart the scratch files of
// one process.
std::unique_ptr<FileWriter> MakeScratchWriter(const std::string& target, uint64_t serial);

// Removes the scratch files of `target` whose process no longer runs.
void RemoveStaleScratchFiles(const std::string& target);

}  // namespace wavelorn::platform
