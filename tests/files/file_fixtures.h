#pragma once
// What the file tests share: a scratch directory on the real file system, a writer
// that keeps its bytes in memory, and a tracker session whose current directory is the
// scratch directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless/failing_files.h"
#include "platform/host/host_files.h"
#include "platform/memory_writer.h"
#include "song/hsc_file.h"
#include "tests/support/session.h"

namespace wavelorn::testing {

using Bytes = std::vector<uint8_t>;

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wavelorn-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      chmod(entry.path().c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The directory's name as the tracker says it, C:\tmp\wavelorn-test-...
  std::string Dos() const {
    return platform::DosPathOf(platform::HostFileSystem::DefaultDrives(), path_);
  }
  std::string Dos(const std::string& name) const { return Dos() + "\\" + name; }

  void Write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(File(name)); }
  // Names in the directory, scratch files of a save included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// Writes the song into the directory as the tracker's save writes songs.
inline void WriteSongIn(const TempDir& dir, const std::string& name, song::Song& song) {
  platform::HostFileSystem files;
  std::unique_ptr<platform::FileWriter> writer;
  ASSERT_EQ(files.CreateWriter(dir.Dos(name), writer), 0);
  ASSERT_EQ(song::WriteSongFile(song, *writer, [] {}), 0);
  ASSERT_EQ(writer->Commit(), 0);
}

using platform::MemoryWriter;

// A tracker whose current directory is a fresh scratch directory, on the real file
// system or, through `failing`, on one that fails on demand.
struct FileSession : Session {
  TempDir dir;
  platform::HostFileSystem files{platform::HostFileSystem::DefaultDrives(), dir.path()};
  platform::FailingFileSystem failing{files};
  explicit FileSession(bool fail_on_demand = false) {
    tracker.platform.files = fail_on_demand ? static_cast<platform::FileSystem*>(&failing) : &files;
  }
};

// Page 0 as characters and attributes, a row a line: equal snapshots look the same.
inline std::vector<std::string> Snapshot(const platform::HeadlessPlatform& host) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 50; ++row) {
    std::string cells;
    for (int column = 1; column <= 80; ++column) {
      cells += static_cast<char>(host.screen.At(row, column).character);
      cells += static_cast<char>(host.screen.At(row, column).attribute);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The rows in which the screen differs from a snapshot, as they look now: empty when
// the screen is as it was.
inline std::string ChangedRows(const platform::HeadlessPlatform& host,
                               const std::vector<std::string>& before) {
  const std::vector<std::string> now = Snapshot(host);
  std::string changed;
  for (int row = 1; row <= 50; ++row)
    if (now[row - 1] != before[row - 1]) changed += host.Dump(row, row);
  return changed;
}

}  // namespace wavelorn::testing
