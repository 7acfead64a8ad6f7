/*
 * Resolves DOS-style names to host paths and reads, writes, deletes, lists and describes what they
 * name with POSIX calls. Names go through HostPathOf with the drives and base directory that the
 * constructor put in context_, and failed system calls are turned into DOS error numbers by
 * ErrorNumberOf. The two methods that create writers change no file themselves: they check the
 * folder and the target, then hand the open folder, a leaf name and a fresh counter value to
 * MakeScratchWriter.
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
#include <cstring>
#include <string>
#include <utility>

#include "platform/error_number.h"
#include "platform/host/file_descriptor.h"
#include "platform/host/scratch_files.h"

namespace wavelorn::platform {
namespace {

// Root ignores permission bits, so the owner's write bit is checked as well: a file the
// user made read-only stays untouched whoever runs the tracker.
bool ReadOnly(const std::string& host_path, const struct stat& info) {
  // Mode 0444 has no 0200 bit, so the first test settles it without calling access. access adds
  // what the bits cannot show, such as a read-only mount or a file of another user; if it fails
  // for any reason the file counts as read-only.
  return (info.st_mode & S_IWUSR) == 0 || access(host_path.c_str(), W_OK) != 0;
}

uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash;
}

// Device and inode tell which file it is; size and times tell whether it was altered. The change
// time also moves on a chmod, so the identity can differ while the bytes are the same. Being a
// hash, equal values make the same file very likely, not certain.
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

// Opens the folder a writer works in (the user's name for it may pass through links).
// Fails when files cannot be made there.
ErrorNumber OpenWritableFolder(const std::string& host_folder, FileDescriptor& folder) {
  // The checks below go through this descriptor, so they concern the directory opened here even if
  // its name comes to mean another meanwhile.
  folder.Reset(open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0)
    return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : ErrorNumberOf(errno);
  struct stat info {};
  if (fstat(folder.get(), &info) != 0) return ErrorNumberOf(errno);
  // A directory its owner may not write keeps what it holds, as a read-only file does,
  // whoever runs the tracker.
  if ((info.st_mode & S_IWUSR) == 0) return kPermissionDenied;
  // The scratch file is made only when writing starts; whether it could be made there is
  // known now.
  if (faccessat(folder.get(), ".", W_OK | X_OK, 0) != 0) return ErrorNumberOf(errno);
  return kNoError;
}

// Anything outside the four tests, such as a character or block device, ends as kDevice. Status
// passes what stat filled in, so a link has been followed by then.
FileKind KindOf(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return FileKind::kPlain;
  if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
  if (S_ISFIFO(info.st_mode)) return FileKind::kPipe;
  if (S_ISSOCK(info.st_mode)) return FileKind::kSocket;
  return FileKind::kDevice;
}

}  // namespace

// ENOENT means a missing file here; callers that open a folder turn it into kPathNotFound before
// they come to this. An errno not listed, ELOOP for one, still yields an error. Pass errno before
// another call can overwrite it.
ErrorNumber ErrorNumberOf(int errno_value) {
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
  // CurrentDrive takes the front drive as its fallback, which this order makes the lowest letter.
  std::sort(drives.begin(), drives.end(),
            [](const DriveMount& a, const DriveMount& b) { return a.letter < b.letter; });
  context_.drives = std::move(drives);
  if (base_directory.empty()) {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) base_directory = cwd;
  }
  context_.base_directory = std::move(base_directory);
}

// Makes the same getcwd call as the constructor, with the same buffer size, so that both meet the
// same limit.
std::string CurrentDirectoryProblem() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) return {};
  switch (errno) {
    case ENAMETOOLONG:
    case ERANGE:
      return "the current directory cannot be named: its path is longer than the " +
             std::to_string(PATH_MAX) + " bytes the system allows; change to a directory "
             "nearer the root and start again";
    case ENOENT:
      return "the current directory has been removed; change to another and start again";
    case EACCES:
      return "the current directory cannot be named: permission to read a directory above "
             "it is denied";
    default:
      return std::string("the current directory cannot be named: ") + std::strerror(errno);
  }
}

std::vector<DriveMount> HostFileSystem::DefaultDrives() { return {DriveMount{'C', "/"}}; }

std::string HostFileSystem::HostPath(const std::string& name) const {
  std::string host_path;
  return HostPathOf(context_, name, host_path) == 0 ? host_path : std::string();
}

ErrorNumber HostFileSystem::ReadFile(const std::string& path, size_t max_bytes,
                                     std::vector<uint8_t>& contents) {
  // Cleared before anything can fail, so an error never leaves the caller with bytes of an earlier
  // read.
  contents.clear();
  std::string host_path;
  if (const ErrorNumber error = HostPathOf(context_, path, host_path)) return error;
  // Not blocking on open: a named pipe that happens to carry a song's name must not
  // hang the tracker. It is refused below like any other file that is not a plain one.
  FileDescriptor fd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return ErrorNumberOf(errno);
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return ErrorNumberOf(errno);
  if (!S_ISREG(info.st_mode)) return kPathFileAccessError;
  // A longer file is cut without an error: 5000 bytes with a max_bytes of 4096 give the first
  // 4096. Bytes appended after the fstat are not read.
  contents.resize(std::min(max_bytes, static_cast<size_t>(info.st_size)));
  size_t filled = 0;
  // read may return fewer bytes than asked for, so the loop goes on from filled; an interrupted
  // call is simply repeated.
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
  // Drops the zero bytes that the first resize put beyond what was really read.
  contents.resize(filled);
  return kNoError;
}

ErrorNumber HostFileSystem::CreateWriter(const std::string& path,
                                         std::unique_ptr<FileWriter>& writer) {
  writer.reset();
  std::string host_path;
  if (const ErrorNumber error = HostPathOf(context_, path, host_path)) return error;
  // A link the user names is written through: the file it names is replaced, the link
  // stays.
  std::string target;
  if (const ErrorNumber error = ResolveWriteTarget(host_path, target)) return error;
  // The root has no leaf name to write to.
  if (target == "/") return kPathFileAccessError;
  const size_t slash = target.rfind('/');
  FileDescriptor folder;
  // "/srv/music/a.hsc" has its last slash at 10 and splits into "/srv/music" and "a.hsc". For
  // "/a.hsc" the slash is at 0 and substr would give an empty parent, hence the special case.
  const std::string parent = slash == 0 ? "/" : target.substr(0, slash);
  if (const ErrorNumber error = OpenWritableFolder(parent, folder)) return error;
  const std::string leaf = target.substr(slash + 1);
  struct stat info {};
  // A failed fstatat is no error here, since the target need not exist yet.
  if (fstatat(folder.get(), leaf.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode))
    return kPathFileAccessError;
  writer = MakeScratchWriter(std::move(folder), leaf, ++scratch_counter_, LinkAtTarget::kReplace);
  return kNoError;
}

ErrorNumber HostFileSystem::CreateWriterInFolder(const std::string& folder_name,
                                                 const std::string& name,
                                                 std::unique_ptr<FileWriter>& writer) {
  writer.reset();
  // One name inside the folder, never a path that leaves it.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return kBadFileName;
  // An empty folder_name means the base directory; otherwise HostPathOf replaces this value.
  std::string host_folder = context_.base_directory;
  if (!folder_name.empty()) {
    if (const ErrorNumber error = HostPathOf(context_, folder_name, host_folder)) return error;
  } else if (host_folder.empty()) {
    return kPathNotFound;
  }
  FileDescriptor folder;
  if (const ErrorNumber error = OpenWritableFolder(host_folder, folder)) return error;
  struct stat info {};
  // Looks at the name itself without following it, so even a link that leads nowhere is refused. A
  // missing file passes.
  if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return kLinkRefused;
    if (!S_ISREG(info.st_mode)) return kPathFileAccessError;
  }
  writer = MakeScratchWriter(std::move(folder), name, ++scratch_counter_, LinkAtTarget::kRefuse);
  return kNoError;
}

ErrorNumber HostFileSystem::Delete(const std::string& path) {
  std::string host_path;
  if (const ErrorNumber error = HostPathOf(context_, path, host_path)) return error;
  struct stat info {};
  // lstat describes a link rather than its target, and unlink removes just the link, so a link to
  // a directory can be deleted while a directory cannot.
  if (lstat(host_path.c_str(), &info) != 0) return ErrorNumberOf(errno);
  if (S_ISDIR(info.st_mode)) return kPathFileAccessError;
  // Links skip this test because access would follow them and judge the target, which stays
  // untouched.
  if (!S_ISLNK(info.st_mode) && ReadOnly(host_path, info)) return kPermissionDenied;
  if (unlink(host_path.c_str()) != 0) return ErrorNumberOf(errno);
  return kNoError;
}

FileStatus HostFileSystem::Status(const std::string& path) {
  FileStatus status;
  std::string host_path;
  struct stat info {};
  // Every failure gives the default status, without a reason. stat follows links, so one that
  // leads nowhere counts as absent.
  if (HostPathOf(context_, path, host_path) != 0 || stat(host_path.c_str(), &info) != 0)
    return status;
  status.exists = true;
  status.is_directory = S_ISDIR(info.st_mode);
  status.kind = KindOf(info);
  status.read_only = ReadOnly(host_path, info);
  status.size_bytes = static_cast<uint64_t>(info.st_size);
  status.identity = IdentityOf(info);
  return status;
}

ErrorNumber HostFileSystem::ListDirectory(const std::string& directory,
                                          std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::string host_path;
  bool at_root = false;
  if (const ErrorNumber error = HostPathOf(context_, directory, host_path, &at_root)) return error;
  DIR* dir = opendir(host_path.c_str());
  if (dir == nullptr) return errno == ENOENT ? kPathNotFound : ErrorNumberOf(errno);
  // Keeps the root from producing "//name".
  const std::string prefix = host_path == "/" ? "/" : host_path + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || (name == ".." && at_root)) continue;
    // A DOS-style full name could not say it: it would name another file.
    if (name.find('\\') != std::string::npos) continue;
    bool is_directory = entry->d_type == DT_DIR;
    // The directory entry does not say what a link leads to, and some file systems report no type,
    // so stat decides. If it fails, the name is still listed, as a file.
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      is_directory = stat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    entries.push_back(DirectoryEntry{name, is_directory});
  }
  closedir(dir);
  // Names compare byte by byte, so "Z" comes before "a", and directories stay mixed with files.
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return kNoError;
}

std::vector<char> HostFileSystem::Drives() {
  std::vector<char> letters;
  for (const DriveMount& drive : context_.drives) letters.push_back(drive.letter);
  return letters;
}

// Just the drive holding the base directory has a current directory to report. Another mounted
// drive answers with its root, such as "D:", as does the current one when its path has no DOS
// form; an unknown letter gives "".
std::string HostFileSystem::CurrentDirectory(char drive) {
  if (DriveOf(context_.drives, context_.base_directory) == drive) {
    const std::string dos = DosPathOf(context_.drives, context_.base_directory);
    if (!dos.empty()) return dos;
  }
  for (const DriveMount& mount : context_.drives)
    if (mount.letter == drive) return std::string(1, drive) + ":";
  return {};
}

char HostFileSystem::CurrentDrive() {
  if (const char drive = DriveOf(context_.drives, context_.base_directory)) return drive;
  // Reached when no drive holds the base directory or it is empty; with no drives at all the
  // answer is still a letter.
  return context_.drives.empty() ? 'C' : context_.drives.front().letter;
}

}  // namespace wavelorn::platform
