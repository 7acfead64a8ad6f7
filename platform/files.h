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
#include <iterator>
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

// What stands at a name. Only a plain file is read or written as a file: a pipe would
// hang a reader, a device would hand it endless bytes.
enum class FileKind { kNone, kPlain, kDirectory, kPipe, kDevice, kSocket };

inline const char* FileKindWords(FileKind kind) {
  switch (kind) {
    case FileKind::kNone:
      return "nothing";
    case FileKind::kPlain:
      return "a plain file";
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kPipe:
      return "a named pipe";
    case FileKind::kDevice:
      return "a device";
    case FileKind::kSocket:
      return "a socket";
  }
  return "not a plain file";
}

struct FileStatus {
  bool exists = false;
  bool is_directory = false;
  FileKind kind = FileKind::kNone;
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
  // Prepares to write `name`, a name the program made up (an export file, a stem, a
  // scratch file), inside `folder` (empty for the current directory). Only the folder,
  // which the user named, may be reached through a link: a link called `name` is never
  // followed, neither now nor when the writer commits, and is refused with kLinkRefused,
  // so a link planted in a shared folder cannot aim the write at another file. A file
  // system without links has nothing to refuse and writes as CreateWriter does.
  virtual ErrorNumber CreateWriterInFolder(const std::string& folder, const std::string& name,
                                           std::unique_ptr<FileWriter>& writer) {
    return CreateWriter(folder.empty() ? name : folder + "\\" + name, writer);
  }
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

// The same for a name the program made up inside a folder (see CreateWriterInFolder).
inline ErrorNumber WriteWholeFileInFolder(FileSystem& files, const std::string& folder,
                                          const std::string& name,
                                          const std::vector<uint8_t>& bytes) {
  std::unique_ptr<FileWriter> writer;
  if (const ErrorNumber error = files.CreateWriterInFolder(folder, name, writer)) return error;
  if (const ErrorNumber error = writer->Write(bytes.data(), bytes.size())) return error;
  return writer->Commit();
}

// A set of files the program names inside one folder, written all or none as far as a
// refusal goes: every name is prepared before the first byte is written, so one planted
// link or unwritable name leaves the folder as it was. `failed` receives the name that
// failed. (A disk that fills half-way can still leave the files before it written.)
struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};
inline ErrorNumber WriteFilesInFolder(FileSystem& files, const std::string& folder,
                                      const std::vector<NamedFile>& named, std::string& failed) {
  std::vector<std::unique_ptr<FileWriter>> writers(named.size());
  for (size_t i = 0; i < named.size(); ++i) {
    failed = named[i].name;
    if (const ErrorNumber error = files.CreateWriterInFolder(folder, named[i].name, writers[i]))
      return error;
  }
  for (size_t i = 0; i < named.size(); ++i) {
    failed = named[i].name;
    if (const ErrorNumber error = writers[i]->Write(named[i].bytes.data(), named[i].bytes.size()))
      return error;
    if (const ErrorNumber error = writers[i]->Commit()) return error;
  }
  failed.clear();
  return kNoError;
}

// What a failed file operation says in words, for messages that name the file first:
// "cannot write X: " + ErrorWords(error).
inline std::string ErrorWords(ErrorNumber error) {
  switch (error) {
    case kNoError:
      return "no error";
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "no such directory";
    case kPermissionDenied:
      return "permission denied";
    case kDiskFull:
      return "the disk is full";
    case kDeviceIoError:
      return "an input/output error on the device";
    case kBadFileName:
      return "a name the file system refuses (too long, or a character it cannot hold)";
    case kTooManyFiles:
      return "too many files open";
    case kDeviceUnavailable:
      return "no such drive or device";
    case kFileAlreadyExists:
      return "a file of that name is in the way";
    case kPathFileAccessError:
      return "not a plain file (a directory, a device or a pipe)";
    case kLinkRefused:
      return "a symbolic link stands there; it is not followed, so the file it points to "
             "stays as it is";
    case kOutOfMemory:
      return "out of memory";
    case kDiskNotReady:
      return "the disk is not ready";
    case kDiskMediaError:
      return "the disk cannot be read";
    default:
      return "an unexpected file error (number " + std::to_string(error) + ")";
  }
}

// A size as a person reads it: "52 bytes", "3.5 KB", "2 GB".
inline std::string SizeWords(uint64_t bytes) {
  if (bytes < 10 * 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(units)) {
    value /= 1024;
    ++unit;
  }
  const auto tenths = static_cast<uint64_t>(value * 10 + 0.5);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text + " " + units[unit];
}

// Why `path` could not be read, in words: for what is not a plain file, what it is.
inline std::string ReadErrorWords(FileSystem& files, const std::string& path, ErrorNumber error) {
  if (error == kPathFileAccessError) {
    const FileStatus status = files.Status(path);
    if (status.exists && status.kind != FileKind::kPlain && status.kind != FileKind::kNone)
      return std::string("not a plain file but ") + FileKindWords(status.kind) +
             ", which is not read";
  }
  return ErrorWords(error);
}

}  // namespace wavelorn::platform
