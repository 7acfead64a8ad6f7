/*
 * Ownership moves through release, which leaves -1 behind, so the object moved from closes
 * nothing; -1 stands for no descriptor.
 */
#pragma once
// An open file descriptor that closes itself.

#include <unistd.h>

#include <utility>

namespace wavelorn::platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // Assigning an object to itself keeps its descriptor: release empties fd_ before Reset tests
    // it.
    Reset(other.release());
    return *this;
  }
  ~FileDescriptor() { Reset(-1); }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace wavelorn::platform
