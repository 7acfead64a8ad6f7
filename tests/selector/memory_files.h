#pragma once
// A file system held in memory for the selector's tests: drives with a current
// directory each and a tree of names. Paths are in DOS form, case kept and compared
// exactly, as a POSIX host would: "C:\srv\music\Song.HSC", "C:" for a root.

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace wavelorn::testing {

// Listings come sorted by name, byte by byte, ".." among the others.
class MemoryFiles : public platform::FileSystem {
 public:
  // A drive and the directory current on it ("C:\srv\music", or "C:" for its root).
  // A drive whose current directory is empty is reported but does not answer.
  void AddDrive(char letter, const std::string& current_directory);
  void SetCurrentDrive(char letter) { current_drive_ = letter; }
  // Adds a file or a directory, with every directory on the way to it.
  void AddFile(const std::string& path);
  void AddDirectory(const std::string& path);
  // count entries in `directory` named prefix, a three-digit number from 001, suffix.
  void AddNumbered(const std::string& directory, const std::string& prefix, int count,
                   const std::string& suffix, bool directories = false);
  // Listing this directory fails with `error`, as a drive without a disk does.
  void FailListing(const std::string& directory, platform::ErrorNumber error) {
    failures_[directory] = error;
  }

  // Every directory asked for, in order.
  std::vector<std::string> listed;

  platform::ErrorNumber ReadFile(const std::string& path, size_t max_bytes,
                                 std::vector<uint8_t>& contents) override;
  platform::ErrorNumber CreateWriter(const std::string& path,
                                     std::unique_ptr<platform::FileWriter>& writer) override;
  platform::ErrorNumber Delete(const std::string& path) override;
  platform::FileStatus Status(const std::string& path) override;
  platform::ErrorNumber ListDirectory(const std::string& directory,
                                      std::vector<platform::DirectoryEntry>& entries) override;
  std::vector<char> Drives() override;
  std::string CurrentDirectory(char drive) override;
  char CurrentDrive() override { return current_drive_; }

 private:
  void Add(const std::string& path, bool is_directory);
  // Directory -> its entries by name (true for a subdirectory).
  std::map<std::string, std::map<std::string, bool>> tree_;
  std::map<char, std::string> drives_;
  std::map<std::string, platform::ErrorNumber> failures_;
  char current_drive_ = 'C';
};

}  // namespace wavelorn::testing
