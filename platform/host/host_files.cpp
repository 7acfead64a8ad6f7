/*
 * Turns DOS-style names into host paths through HostPathOf and carries out file operations on them
 * with POSIX calls, reporting failed calls through ErrorNumberOf. Saving takes two stages:
 * CreateWriter resolves links, checks the target and opens a scratch file, and the HostFileWriter
 * it hands back takes the bytes until Commit renames the scratch file into place. A writer
 * destroyed before a successful Commit removes its scratch file. The drives and base directory are
 * set at construction, so a later change of the process's own directory does not affect name
 * lookup.
 */
#include "platform/host/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/error_number.h"

namespace wavelorn::platform {
namespace {

// Long names leave room for the scratch file's own additions within NAME_MAX.
constexpr size_t kScratchStemBytes = 200;
constexpr int kScratchNameAttempts = 100;

// The destructor discards the result of close; Commit uses release so that it can close the
// descriptor itself and see an error.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Root ignores permission bits, so the owner's write bit is checked as well: a file the
// user made read-only stays untouched whoever runs the tracker.
bool ReadOnly(const std::string& host_path, const struct stat& info) {
  return (info.st_mode & S_IWUSR) == 0 || access(host_path.c_str(), W_OK) != 0;
}

// The shifted copies of the running hash make the order of the values count, not just their set.
uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash;
}

// Device and inode change when another file is renamed over this one; size and times normally
// change when it is rewritten in place. Equal identities therefore suggest an unchanged file but,
// being a hash, do not prove it.
uint64_t IdentityOf(const struct stat& info) {
  uint64_t hash = 0;
  for (uint64_t value :
       {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
        static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_mtim.tv_sec),
        static_cast<uint64_t>(info.st_mtim.tv_nsec), static_cast<uint64_t>(info.st_ctim.tv_sec),
        static_cast<uint64_t>(info.st_ctim.tv_nsec)})
    hash = Mix(hash, value);
  return hash;
}

// Needs a path with a "/" in it, as absolute host paths have. "/song" gives "/", and "/srv/song"
// gives "/srv".
std::string ParentOf(const std::string& host_path) {
  const size_t slash = host_path.rfind('/');
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

std::string LeafOf(const std::string& host_path) {
  return host_path.substr(host_path.rfind('/') + 1);
}

// Writing through a symbolic link keeps the link and replaces the file it names.
std::string ResolveLink(const std::string& host_path) {
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it. A name that does not exist yet
  // comes back unchanged, which is how new files get through.
  if (lstat(host_path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return host_path;
  char resolved[PATH_MAX];
  if (realpath(host_path.c_str(), resolved) == nullptr) return host_path;
  return resolved;
}

class HostFileWriter : public FileWriter {
 public:
  HostFileWriter(int fd, std::string scratch, std::string target)
      : fd_(fd), scratch_(std::move(scratch)), target_(std::move(target)) {}
  ~HostFileWriter() override {
    // Also covers a Commit that failed at any step, since the flag is set only after the rename.
    if (!committed_) unlink(scratch_.c_str());
  }

  int Write(const uint8_t* data, size_t size) override {
    // The first failure sticks: later writes and Commit return it again, so a file with a gap in
    // it can never replace the target.
    if (failure_ != 0) return failure_;
    while (size > 0) {
      const ssize_t written = write(fd_.get(), data, size);
      if (written < 0 && errno == EINTR) continue;
      // A write may take only part of the data, hence the loop; one that takes nothing counts as a
      // full disk, because errno is not set then.
      if (written <= 0) return failure_ = ErrorNumberOf(written < 0 ? errno : ENOSPC);
      data += written;
      size -= static_cast<size_t>(written);
    }
    return 0;
  }

  int Commit() override {
    // A second Commit after a successful one returns 0 and does nothing.
    if (failure_ != 0 || committed_) return failure_;
    struct stat target {};
    if (stat(target_.c_str(), &target) == 0) {
      // Checked here because a rename needs write permission only on the directory and would
      // replace a read-only file. A target that does not exist skips this block and keeps the mode
      // the scratch file was created with.
      if (ReadOnly(target_, target)) return failure_ = kPermissionDenied;
      fchmod(fd_.get(),
             target.st_mode & 07777);  // the replacement keeps the old file's permissions
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete contents.
    if (fsync(fd_.get()) != 0) return failure_ = ErrorNumberOf(errno);
    // close can still report a write error, so it has to succeed before the old file is given up.
    // release keeps the destructor from closing the same number twice.
    if (close(fd_.release()) != 0) return failure_ = ErrorNumberOf(errno);
    if (rename(scratch_.c_str(), target_.c_str()) != 0) return failure_ = ErrorNumberOf(errno);
    committed_ = true;
    // The new name itself reaches the disk with the directory.
    FileDescriptor directory(open(ParentOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The result is ignored because the rename has already taken effect and cannot be reported as
    // a failed save.
    if (directory.get() >= 0) fsync(directory.get());
    return 0;
  }

 private:
  FileDescriptor fd_;
  std::string scratch_;
  std::string target_;
  int failure_ = 0;
  bool committed_ = false;
};

}  // namespace

int ErrorNumberOf(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kBadFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case EIO:
      return kDeviceIoError;
    case EEXIST:
      return kFileAlreadyExists;
    default:
      return kPathFileAccessError;
  }
}

HostFileSystem::HostFileSystem(std::vector<DriveMount> drives, std::string base_directory) {
  // PathContext expects letter order, and CurrentDrive falls back on the first entry.
  std::sort(drives.begin(), drives.end(),
            [](const DriveMount& a, const DriveMount& b) { return a.letter < b.letter; });
  context_.drives = std::move(drives);
  if (base_directory.empty()) {
    char cwd[PATH_MAX];
    base_directory = getcwd(cwd, sizeof cwd) ? cwd : "/";
  }
  context_.base_directory = std::move(base_directory);
}

std::vector<DriveMount> HostFileSystem::DefaultDrives() { return {DriveMount{'C', "/"}}; }

std::string HostFileSystem::HostPath(const std::string& name) const {
  std::string host_path;
  // Drops the error number; callers that need the reason use HostPathOf directly.
  return HostPathOf(context_, name, host_path) == 0 ? host_path : std::string();
}

int HostFileSystem::ReadFile(const std::string& path, size_t max_bytes,
                             std::vector<uint8_t>& contents) {
  contents.clear();
  std::string host_path;
  if (const int error = HostPathOf(context_, path, host_path)) return error;
  // Not blocking on open: a named pipe that happens to carry a song's name must not
  // hang the tracker. It is refused below like any other file that is not a plain one.
  FileDescriptor fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return ErrorNumberOf(errno);
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return ErrorNumberOf(errno);
  if (!S_ISREG(info.st_mode)) return kPathFileAccessError;
  // Reads no more than the size seen by fstat, so bytes appended meanwhile are left out. With
  // max_bytes 4096 a file of 5000 bytes yields its first 4096 and still returns 0.
  contents.resize(std::min(max_bytes, static_cast<size_t>(info.st_size)));
  size_t filled = 0;
  while (filled < contents.size()) {
    const ssize_t got = read(fd.get(), contents.data() + filled, contents.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      contents.clear();
      return ErrorNumberOf(errno);
    }
    if (got == 0) break;  // the file shrank meanwhile
    filled += static_cast<size_t>(got);
  }
  contents.resize(filled);
  return 0;
}

int HostFileSystem::CreateWriter(const std::string& path, std::unique_ptr<FileWriter>& writer) {
  writer.reset();
  std::string host_path;
  if (const int error = HostPathOf(context_, path, host_path)) return error;
  // Must come before the parent is worked out: the scratch file belongs beside the real file,
  // since rename cannot cross file systems.
  host_path = ResolveLink(host_path);
  // The root has no leaf name to build a scratch name from.
  if (host_path == "/") return kPathFileAccessError;
  struct stat info {};
  if (stat(host_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kPathFileAccessError;
  const std::string parent = ParentOf(host_path);
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kPathNotFound;

  // For /srv/a.hsc in process 42 the first name tried is /srv/.a.hsc.saving-42-1. The process
  // number keeps two running programs apart, and the leading dot hides the file from ordinary
  // listings.
  const std::string stem = parent + (parent == "/" ? "." : "/.") +
                           LeafOf(host_path).substr(0, kScratchStemBytes) + ".saving-" +
                           std::to_string(getpid()) + "-";
  for (int attempt = 0; attempt < kScratchNameAttempts; ++attempt) {
    const std::string scratch = stem + std::to_string(++scratch_counter_);
    // O_EXCL makes open fail with EEXIST on a name already taken, so a leftover is never
    // overwritten; the loop then moves on to the next counter value.
    const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      writer = std::make_unique<HostFileWriter>(fd, scratch, host_path);
      return 0;
    }
    if (errno != EEXIST) return ErrorNumberOf(errno);
  }
  return ErrorNumberOf(EEXIST);
}

int HostFileSystem::Delete(const std::string& path) {
  std::string host_path;
  if (const int error = HostPathOf(context_, path, host_path)) return error;
  struct stat info {};
  if (lstat(host_path.c_str(), &info) != 0) return ErrorNumberOf(errno);
  if (S_ISDIR(info.st_mode)) return kPathFileAccessError;
  // A link is deleted itself and its target stays, so the target's write permission does not
  // matter.
  if (!S_ISLNK(info.st_mode) && ReadOnly(host_path, info)) return kPermissionDenied;
  if (unlink(host_path.c_str()) != 0) return ErrorNumberOf(errno);
  return 0;
}

FileStatus HostFileSystem::Status(const std::string& path) {
  FileStatus status;
  std::string host_path;
  struct stat info {};
  // stat follows links, so a link is described by its target. A bad name, a missing file and a
  // failed stat all give the default status.
  if (HostPathOf(context_, path, host_path) != 0 || stat(host_path.c_str(), &info) != 0)
    return status;
  status.exists = true;
  status.is_directory = S_ISDIR(info.st_mode);
  status.read_only = ReadOnly(host_path, info);
  status.size_bytes = static_cast<uint64_t>(info.st_size);
  status.identity = IdentityOf(info);
  return status;
}

int HostFileSystem::ListDirectory(const std::string& directory,
                                  std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::string host_path;
  bool at_root = false;
  if (const int error = HostPathOf(context_, directory, host_path, &at_root)) return error;
  DIR* dir = opendir(host_path.c_str());
  // For a directory to be listed, a missing name means a missing path rather than a missing file.
  if (dir == nullptr) return errno == ENOENT ? kPathNotFound : ErrorNumberOf(errno);
  const std::string prefix = host_path == "/" ? "/" : host_path + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // ".." stays in the list below the root so that a caller can offer the way up.
    if (name == "." || (name == ".." && at_root)) continue;
    // A DOS-style full name could not say it: it would name another file.
    if (name.find('\\') != std::string::npos) continue;
    bool is_directory = entry->d_type == DT_DIR;
    // Some file systems do not fill in the type, and a link must be followed to learn whether it
    // leads to a directory. A broken link is listed as a file.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      is_directory = stat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back(DirectoryEntry{name, is_directory});
  }
  closedir(dir);
  // readdir gives no useful order; this one is by byte value, so "B" comes before "a".
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return 0;
}

std::vector<char> HostFileSystem::Drives() {
  std::vector<char> letters;
  for (const DriveMount& drive : context_.drives) letters.push_back(drive.letter);
  return letters;
}

std::string HostFileSystem::CurrentDirectory(char drive) {
  if (DriveOf(context_.drives, context_.base_directory) == drive) {
    const std::string dos = DosPathOf(context_.drives, context_.base_directory);
    // Empty when a component of the base directory holds a backslash; the drive's root is returned
    // instead.
    if (!dos.empty()) return dos;
  }
  for (const DriveMount& mount : context_.drives)
    if (mount.letter == drive) return std::string(1, drive) + ":";
  return {};
}

char HostFileSystem::CurrentDrive() {
  if (const char drive = DriveOf(context_.drives, context_.base_directory)) return drive;
  return context_.drives.empty() ? 'C' : context_.drives.front().letter;
}

}  // namespace wavelorn::platform
