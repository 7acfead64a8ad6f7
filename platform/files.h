#pragma once
// The DOS file services the tracker and the converter use, on the host's file system.
// Every operation that can fail returns kNoError or one of the run-time error numbers of
// platform/error_number.h, which the error trap shows (kFileNotFound, kDiskFull,
// kPermissionDenied, kPathNotFound, ...).
//
// Names are DOS-style: "C:\MUSIC\SONG.HSC" on a drive, "\MUSIC\SONG.HSC" rooted on the
// current drive, or relative ("SONG.HSC", "MUSIC\SONG.HSC"), looked up in the current
// directory. "/" is taken as a separator too. Case is kept: the host's file system may
// tell SONG.HSC and song.hsc apart.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_number.h"

namespace wavelorn::platform {

struct DirectoryEntry {
  std::string name;  // as the host stores it, case kept, any length
  bool is_directory = false;
};

struct FileStatus {
  bool exists = false;
  bool is_directory = false;
  // Nobody may replace or delete it: the owner's write permission is off, or the caller
  // has none. Checked explicitly, so it holds for a caller that ignores permissions.
  bool read_only = false;
  uint64_t size_bytes = 0;
  // Changes whenever the file is written or replaced: how a caller tells that another
  // program left a fresh file behind.
  uint64_t identity = 0;
};

// A file being written. The bytes go to a scratch file beside the target; nothing
// replaces the target until Commit succeeds, so a failed save never costs the user the
// file they had. Dropping a writer without Commit removes the scratch file.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual ErrorNumber Write(const uint8_t* data, size_t size) = 0;
  // Makes the written bytes the target's content in one step. A read-only target is
  // refused and kept.
  virtual ErrorNumber Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Reads a file from its start, at most max_bytes of it: the callers know how much of
  // a file they can use, so no file can make them hold more.
  virtual ErrorNumber ReadFile(const std::string& path, size_t max_bytes,
                               std::vector<uint8_t>& contents) = 0;
  // Prepares to write `path` (see FileWriter). Fails when the name cannot be a file there:
  // a missing directory, a directory of that name, no permission to create files.
  virtual ErrorNumber CreateWriter(const std::string& path,
                                   std::unique_ptr<FileWriter>& writer) = 0;
  virtual ErrorNumber Delete(const std::string& path) = 0;
  virtual FileStatus Status(const std::string& path) = 0;
  bool Exists(const std::string& path) { return Status(path).exists; }
  bool IsReadOnly(const std::string& path) { return Status(path).read_only; }

  // Entries of a directory given in DOS form ("C:\SRV\MUSIC", "C:" for a root), sorted
  // by name; "." is left out, ".." kept except at a drive's root.
  virtual ErrorNumber ListDirectory(const std::string& directory,
                                    std::vector<DirectoryEntry>& entries) = 0;
  // The drives that exist, as letters 'A'-'Z' in letter order, and the current directory
  // on each, in DOS form ("C:\SRV\MUSIC", "C:" for a root).
  virtual std::vector<char> Drives() = 0;
  virtual std::string CurrentDirectory(char drive) = 0;
  virtual char CurrentDrive() = 0;
};

// Child programs. The child is started directly with its arguments, never through a
// command interpreter, so no file name can run a command.
class Processes {
 public:
  virtual ~Processes() = default;
  // Runs a program that lives beside the tracker's own executable and waits for it.
  // Each line the child writes to its standard output is handed to `on_output_line` as
  // it arrives (without its line break). Returns the child's exit status, or -1 when it
  // could not be started or did not end normally.
  virtual int RunSibling(const std::string& program, const std::vector<std::string>& arguments,
                         const std::function<void(std::string_view line)>& on_output_line) = 0;
};

// Writes a whole file in one go: created, written and committed, the first failure
// returned and the old file kept.
inline ErrorNumber WriteWholeFile(FileSystem& files, const std::string& path,
                                  const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FileWriter> writer;
  if (const ErrorNumber error = files.CreateWriter(path, writer)) return error;
  if (const ErrorNumber error = writer->Write(bytes.data(), bytes.size())) return error;
  return writer->Commit();
}

}  // namespace wavelorn::platform
