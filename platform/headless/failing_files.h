#pragma once
// A file system twin that hands every call to a real one and fails on demand: a full
// disk after so many bytes, names that count as read-only, reads or creations that
// fail. How tests reach the failures a musician meets without a full disk at hand.

#include <cstdint>
#include <set>
#include <string>

#include "platform/files.h"

namespace wavelorn::platform {

class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(FileSystem& inner) : inner_(inner) {}

  // What fails; kNoError, -1 or empty for nothing.
  ErrorNumber read_error = kNoError;    // every ReadFile fails with this number
  ErrorNumber create_error = kNoError;  // every CreateWriter fails with this number
  int64_t free_bytes = -1;              // writes beyond this many bytes fail with kDiskFull
  std::set<std::string> read_only;      // names, as the program passes them, that are read-only
  int commits = 0;                      // writers that replaced their target

  ErrorNumber ReadFile(const std::string& path, size_t max_bytes,
                       std::vector<uint8_t>& contents) override;
  ErrorNumber CreateWriter(const std::string& path, std::unique_ptr<FileWriter>& writer) override;
  // The inner file system's own folder write (its refusal of links kept), failing as
  // CreateWriter does.
  ErrorNumber CreateWriterInFolder(const std::string& folder, const std::string& name,
                                   std::unique_ptr<FileWriter>& writer) override;
  ErrorNumber Delete(const std::string& path) override;
  FileStatus Status(const std::string& path) override;
  ErrorNumber ListDirectory(const std::string& directory,
                            std::vector<DirectoryEntry>& entries) override {
    return inner_.ListDirectory(directory, entries);
  }
  std::vector<char> Drives() override { return inner_.Drives(); }
  std::string CurrentDirectory(char drive) override { return inner_.CurrentDirectory(drive); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }

 private:
  FileSystem& inner_;
};

}  // namespace wavelorn::platform
