#pragma once
// The DOS file services the tracker and the converter use, on the host's file system.
// Every operation returns 0 or one of the run-time error numbers the error trap shows
// (53 file not found, 61 disk full, 70 permission denied, 76 path not found, ...).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wavelorn::platform {

struct DirectoryEntry {
  std::string name;  // as the host stores it, case kept
  bool is_directory = false;
};

// A file being written. Nothing replaces the target until Commit succeeds, so a
// failed save never costs the user the file they had.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual int Write(const uint8_t* data, size_t size) = 0;
  virtual int Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Reads a whole file. A path is a DOS-style path ("C:\MUSIC\SONG.HSC") or a plain
  // relative name, which is looked up in the current directory.
  virtual int ReadFile(const std::string& path, std::vector<uint8_t>& contents) = 0;
  virtual int CreateWriter(const std::string& path, std::unique_ptr<FileWriter>& writer) = 0;
  virtual int Delete(const std::string& path) = 0;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool IsReadOnly(const std::string& path) = 0;
  // Entries of a directory, sorted by name; "." is left out, ".." kept except at a root.
  virtual int ListDirectory(const std::string& directory, std::vector<DirectoryEntry>& entries) = 0;
  // The drives that exist, as letters 'A'-'Z', and the current directory on each, in
  // DOS form ("C:\SRV\MUSIC", "C:" for a root).
  virtual std::vector<char> Drives() = 0;
  virtual std::string CurrentDirectory(char drive) = 0;
  virtual char CurrentDrive() = 0;
};

// Child programs. The child is started directly with its arguments, never through a
// command interpreter, so no file name can run a command.
class Processes {
 public:
  virtual ~Processes() = default;
  // Runs a program that lives beside the tracker's own executable and waits for it;
  // returns its exit status, or -1 when it could not be started.
  virtual int RunSibling(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace wavelorn::platform
