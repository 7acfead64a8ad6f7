#pragma once
// The DOS file services on a POSIX host. Drive letters stand for host directories (by
// default only C:, the root "/"); relative names are looked up in the current
// directory. Saves are atomic: a writer fills a scratch file beside the target and
// renames it over the target once complete.

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host/dos_path.h"

namespace wavelorn::platform {

class HostFileSystem : public FileSystem {
 public:
  // `base_directory` is the current directory; empty means the process's own. When
  // that cannot be named, names without a drive letter stand for nothing (kPathNotFound):
  // callers stop first, with CurrentDirectoryProblem.
  explicit HostFileSystem(std::vector<DriveMount> drives = DefaultDrives(),
                          std::string base_directory = {});
  // C: is the root of the host's file system.
  static std::vector<DriveMount> DefaultDrives();

  ErrorNumber ReadFile(const std::string& path, size_t max_bytes,
                       std::vector<uint8_t>& contents) override;
  ErrorNumber CreateWriter(const std::string& path, std::unique_ptr<FileWriter>& writer) override;
  ErrorNumber CreateWriterInFolder(const std::string& folder, const std::string& name,
                                   std::unique_ptr<FileWriter>& writer) override;
  ErrorNumber Delete(const std::string& path) override;
  FileStatus Status(const std::string& path) override;
  ErrorNumber ListDirectory(const std::string& directory,
                            std::vector<DirectoryEntry>& entries) override;
  std::vector<char> Drives() override;
  std::string CurrentDirectory(char drive) override;
  char CurrentDrive() override;

  // The host path a DOS-style name stands for, "" when it stands for none.
  std::string HostPath(const std::string& name) const;

 private:
  PathContext context_;
  uint64_t scratch_counter_ = 0;  // tells this process's scratch files apart
};

// Why the process's current directory cannot be named, in words ("" when it can): its
// path is longer than the system's limit, or it was removed. Every program and command
// stops on it before it reads or writes a file, rather than work somewhere else.
std::string CurrentDirectoryProblem();

// The error number for a failed system call's errno.
ErrorNumber ErrorNumberOf(int errno_value);

}  // namespace wavelorn::platform
