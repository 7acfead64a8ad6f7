#include "platform/host/scratch_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "platform/error_number.h"
#include "platform/host/host_files.h"

namespace wavelorn::platform {
namespace {

// Long names leave room for the scratch file's own additions within NAME_MAX.
constexpr size_t kScratchStemBytes = 200;
constexpr int kScratchNameAttempts = 100;
// As many links as the kernel itself follows before it gives up.
constexpr int kMostLinks = 40;

std::string ParentOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// ".NAME.saving-": what every scratch file of the target starts with.
std::string ScratchPrefix(const std::string& leaf) {
  return "." + leaf.substr(0, kScratchStemBytes) + ".saving-";
}

// The process number in a scratch file's name ("1234-5" after the prefix), 0 when the
// name is not one of ours.
pid_t OwnerOf(const std::string& suffix) {
  const size_t dash = suffix.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == suffix.size()) return 0;
  for (size_t i = 0; i < suffix.size(); ++i)
    if (i != dash && (suffix[i] < '0' || suffix[i] > '9')) return 0;
  const long pid = std::strtol(suffix.substr(0, dash).c_str(), nullptr, 10);
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks): in a sticky
// folder that anyone may write, a link is followed only by its owner or the folder's.
// The write path resolves links itself, so it applies the rule itself.
bool LinkMayBeFollowed(const std::string& link, const struct stat& link_info) {
  struct stat folder {};
  if (stat(ParentOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link_info.st_uid == geteuid() || link_info.st_uid == folder.st_uid;
}

class ScratchWriter : public FileWriter {
 public:
  ScratchWriter(FileDescriptor folder, std::string leaf, uint64_t serial, LinkAtTarget link)
      : folder_(std::move(folder)), leaf_(std::move(leaf)), serial_(serial), link_(link) {}
  ~ScratchWriter() override {
    if (!scratch_.empty() && !committed_) unlinkat(folder_.get(), scratch_.c_str(), 0);
  }

  ErrorNumber Write(const uint8_t* data, size_t size) override {
    if (failure_ != 0) return failure_;
    if (const ErrorNumber error = Open()) return Fail(error);
    while (size > 0) {
      const ssize_t written = write(fd_.get(), data, size);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return Fail(ErrorNumberOf(written < 0 ? errno : ENOSPC));
      data += written;
      size -= static_cast<size_t>(written);
    }
    return kNoError;
  }

  ErrorNumber Commit() override {
    if (failure_ != 0 || committed_) return failure_;
    if (const ErrorNumber error = Open()) return Fail(error);
    struct stat target {};
    if (fstatat(folder_.get(), leaf_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(target.st_mode) && link_ == LinkAtTarget::kRefuse) return Fail(kLinkRefused);
      if (S_ISDIR(target.st_mode)) return Fail(kPathFileAccessError);
      // Root ignores permission bits, so the owner's write bit is checked as well: a
      // file the user made read-only stays untouched whoever runs the tracker.
      const bool read_only = (target.st_mode & S_IWUSR) == 0 ||
                             faccessat(folder_.get(), leaf_.c_str(), W_OK, 0) != 0;
      if (!S_ISLNK(target.st_mode) && read_only) return Fail(kPermissionDenied);
      // The replacement keeps the old file's permissions.
      if (S_ISREG(target.st_mode)) fchmod(fd_.get(), target.st_mode & 07777);
    }
    if (fsync(fd_.get()) != 0) return Fail(ErrorNumberOf(errno));
    if (close(fd_.release()) != 0) return Fail(ErrorNumberOf(errno));
    if (renameat(folder_.get(), scratch_.c_str(), folder_.get(), leaf_.c_str()) != 0)
      return Fail(ErrorNumberOf(errno));
    committed_ = true;
    // The new name itself reaches the disk with the directory.
    fsync(folder_.get());
    return kNoError;
  }

 private:
  // Makes the scratch file when the first byte is about to be written, clearing away
  // what killed saves of the same target left.
  ErrorNumber Open() {
    if (fd_.get() >= 0) return kNoError;
    RemoveStaleScratchFiles(folder_.get(), leaf_);
    const std::string stem = ScratchPrefix(leaf_) + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kScratchNameAttempts; ++attempt) {
      const std::string scratch = stem + std::to_string(serial_ + attempt * 1000003ull);
      const int fd = openat(folder_.get(), scratch.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.Reset(fd);
        scratch_ = scratch;
        return kNoError;
      }
      if (errno != EEXIST) return ErrorNumberOf(errno);
    }
    return ErrorNumberOf(EEXIST);
  }

  // A failed save removes its scratch file at once; the writer stays failed.
  ErrorNumber Fail(ErrorNumber error) {
    failure_ = error;
    fd_.Reset(-1);
    if (!scratch_.empty()) unlinkat(folder_.get(), scratch_.c_str(), 0);
    scratch_.clear();
    return error;
  }

  FileDescriptor folder_;
  FileDescriptor fd_;
  std::string leaf_;
  std::string scratch_;  // empty until made
  uint64_t serial_;
  LinkAtTarget link_;
  ErrorNumber failure_ = kNoError;
  bool committed_ = false;
};

}  // namespace

ErrorNumber ResolveWriteTarget(const std::string& host_path, std::string& target) {
  target = host_path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return kNoError;
    if (!LinkMayBeFollowed(target, info)) return kLinkRefused;
    char named[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), named, sizeof named - 1);
    if (length <= 0) return ErrorNumberOf(length < 0 ? errno : ENOENT);
    const std::string link(named, static_cast<size_t>(length));
    target = link[0] == '/' ? link : ParentOf(target) + "/" + link;
    while (target.size() > 1 && target.back() == '/') target.pop_back();
  }
  return kPathFileAccessError;
}

std::unique_ptr<FileWriter> MakeScratchWriter(FileDescriptor folder, std::string leaf,
                                              uint64_t serial, LinkAtTarget link) {
  return std::make_unique<ScratchWriter>(std::move(folder), std::move(leaf), serial, link);
}

void RemoveStaleScratchFiles(int folder, const std::string& leaf) {
  const std::string prefix = ScratchPrefix(leaf);
  // A listing of its own: closedir closes the descriptor it is given.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const pid_t owner = OwnerOf(name.substr(prefix.size()));
    // Only a process number that no longer runs proves the save is over.
    if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    unlinkat(folder, name.c_str(), 0);
  }
  closedir(dir);
}

}  // namespace wavelorn::platform
