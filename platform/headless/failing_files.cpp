/*
 * Calls consult the public failure settings and otherwise go on to the wrapped file system.
 * Settings are read at the moment of each call, so changing them also affects writers already
 * open. Those writers share one byte budget and one commit count through a reference to the file
 * system, which must outlive them.
 */
#include "platform/headless/failing_files.h"

#include <utility>

#include "platform/error_number.h"

namespace wavelorn::platform {
namespace {

class FailingWriter : public FileWriter {
 public:
  FailingWriter(FailingFileSystem& files, std::unique_ptr<FileWriter> inner, std::string path)
      : files_(files), inner_(std::move(inner)), path_(std::move(path)) {}

  ErrorNumber Write(const uint8_t* data, size_t size) override {
    // The budget is common to all writers, and a write is refused whole: with 10 bytes free, 6
    // pass and leave 4, then 5 are refused and the 4 stay.
    if (files_.free_bytes >= 0) {
      if (static_cast<int64_t>(size) > files_.free_bytes) return failure_ = kDiskFull;
      files_.free_bytes -= static_cast<int64_t>(size);
    }
    return inner_->Write(data, size);
  }

  ErrorNumber Commit() override {
    // A refused write sticks, so the target survives even if the caller ignored that result and
    // smaller writes went through afterwards.
    if (failure_ != 0) return failure_;
    if (files_.read_only.count(path_)) return kPermissionDenied;
    const ErrorNumber error = inner_->Commit();
    if (error == 0) ++files_.commits;
    return error;
  }

 private:
  FailingFileSystem& files_;
  std::unique_ptr<FileWriter> inner_;
  std::string path_;
  ErrorNumber failure_ = kNoError;
};

}  // namespace

ErrorNumber FailingFileSystem::ReadFile(const std::string& path, size_t max_bytes,
                                        std::vector<uint8_t>& contents) {
  if (read_error != 0) {
    contents.clear();
    return read_error;
  }
  return inner_.ReadFile(path, max_bytes, contents);
}

ErrorNumber FailingFileSystem::CreateWriter(const std::string& path,
                                            std::unique_ptr<FileWriter>& writer) {
  writer.reset();
  if (create_error != 0) return create_error;
  std::unique_ptr<FileWriter> inner;
  if (const ErrorNumber error = inner_.CreateWriter(path, inner)) return error;
  writer = std::make_unique<FailingWriter>(*this, std::move(inner), path);
  return kNoError;
}

ErrorNumber FailingFileSystem::CreateWriterInFolder(const std::string& folder,
                                                    const std::string& name,
                                                    std::unique_ptr<FileWriter>& writer) {
  writer.reset();
  if (create_error != 0) return create_error;
  std::unique_ptr<FileWriter> inner;
  if (const ErrorNumber error = inner_.CreateWriterInFolder(folder, name, inner)) return error;
  // Joined as the base class does it: for folder MUSIC and name SONG.HSC, read_only must hold
  // MUSIC\SONG.HSC to match.
  const std::string path = folder.empty() ? name : folder + "\\" + name;
  writer = std::make_unique<FailingWriter>(*this, std::move(inner), path);
  return kNoError;
}

ErrorNumber FailingFileSystem::Delete(const std::string& path) {
  if (read_only.count(path)) return kPermissionDenied;
  return inner_.Delete(path);
}

FileStatus FailingFileSystem::Status(const std::string& path) {
  FileStatus status = inner_.Status(path);
  // A listed name that does not exist yet is not reported as read-only, though Delete and Commit
  // refuse it.
  if (status.exists && read_only.count(path)) status.read_only = true;
  return status;
}

}  // namespace wavelorn::platform
