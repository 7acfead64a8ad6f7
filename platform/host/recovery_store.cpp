#include "platform/host/recovery_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>
#include <vector>

#include "platform/host/file_descriptor.h"

namespace wavelorn::platform {
namespace {

// Longer than any song file (1587 + 50 patterns of 1152 bytes).
constexpr size_t kMostSongBytes = 64 * 1024;
// Names within a folder; the folders' own paths may be of any length.
constexpr size_t kMostNameBytes = 1024;
constexpr size_t kMostStemBytes = 64;
constexpr std::string_view kExtension = ".hsc";
constexpr std::string_view kEndedMark = "-ended";
constexpr std::string_view kReplacedMark = "-replaced";
constexpr int kNameAttempts = 100;
constexpr std::array<int, 3> kEndSignals = {SIGHUP, SIGTERM, SIGINT};

// A text built in a fixed buffer, usable in a signal handler.
class FixedText {
 public:
  bool Append(std::string_view text) {
    if (text.empty()) return ok_;  // an empty view may carry no pointer for memcpy
    if (length_ + text.size() >= buffer_.size()) return ok_ = false;
    std::memcpy(buffer_.data() + length_, text.data(), text.size());
    length_ += text.size();
    buffer_[length_] = '\0';
    return ok_;
  }
  bool AppendNumber(unsigned long value, int digits = 0) {
    char reversed[24];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 24);
    while (count < digits && count < 24) reversed[count++] = '0';
    char ordered[24];
    for (int i = 0; i < count; ++i) ordered[i] = reversed[count - 1 - i];
    return Append(std::string_view(ordered, static_cast<size_t>(count)));
  }
  const char* c_str() const { return buffer_.data(); }
  std::string_view view() const { return {buffer_.data(), length_}; }
  bool ok() const { return ok_; }

 private:
  std::array<char, kMostNameBytes> buffer_{};
  size_t length_ = 0;
  bool ok_ = true;
};

// The calendar date of a day counted from 1970-01-01.
void DateOfDay(long day, long& year, unsigned& month, unsigned& day_of_month) {
  day += 719468;  // counted from 0000-03-01, so leap days fall at the end of a year
  const long era = (day >= 0 ? day : day - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(day - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned shifted_month = (5 * day_of_year + 2) / 153;
  day_of_month = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  year = static_cast<long>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
}

// "YYYYMMDD-HHMMSS" of a moment, `utc_offset_s` east of UTC.
void AppendStamp(FixedText& text, time_t moment, long utc_offset_s) {
  const long local = static_cast<long>(moment) + utc_offset_s;
  const long day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const long second_of_day = local - day * 86400;
  long year = 0;
  unsigned month = 0, day_of_month = 0;
  DateOfDay(day, year, month, day_of_month);
  text.AppendNumber(static_cast<unsigned long>(std::max(year, 0L)), 4);
  text.AppendNumber(month, 2);
  text.AppendNumber(day_of_month, 2);
  text.Append("-");
  text.AppendNumber(static_cast<unsigned long>(second_of_day / 3600), 2);
  text.AppendNumber(static_cast<unsigned long>(second_of_day / 60 % 60), 2);
  text.AppendNumber(static_cast<unsigned long>(second_of_day % 60), 2);
}

time_t Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

long UtcOffsetNow() {
  const time_t now = time(nullptr);
  tm local{};
  return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Opens the folder at `path` (absolute, any length), a step at a time from the root,
// making the steps that are missing for the owner alone. With `private_leaf` the last
// step must be a folder of ours that nobody else may enter, and never a link: how a
// folder in a place anyone may write (the temporary directory) is trusted. -1 when it
// cannot be had. Async-signal-safe: open, openat, mkdirat, fstat, fchmod and close only.
int OpenFolderChain(const char* path, bool private_leaf) {
  if (path == nullptr || path[0] != '/') return -1;
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const char* at = path;
  while (fd >= 0) {
    while (*at == '/') ++at;
    if (*at == '\0') return fd;
    std::array<char, NAME_MAX + 1> step{};
    size_t length = 0;
    for (; at[length] != '\0' && at[length] != '/'; ++length) {
      if (length == NAME_MAX) {
        close(fd);
        return -1;
      }
      step[length] = at[length];
    }
    at += length;
    while (*at == '/') ++at;
    const bool trusted_leaf = private_leaf && *at == '\0';
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (trusted_leaf ? O_NOFOLLOW : 0);
    int next = openat(fd, step.data(), flags);
    if (next < 0 && errno == ENOENT && mkdirat(fd, step.data(), 0700) == 0)
      next = openat(fd, step.data(), flags);
    close(fd);
    fd = next;
    if (fd >= 0 && trusted_leaf) {
      struct stat info {};
      if (fstat(fd, &info) != 0 || info.st_uid != geteuid() ||
          ((info.st_mode & 077) != 0 && fchmod(fd, info.st_mode & 0700) != 0)) {
        close(fd);
        return -1;
      }
    }
  }
  return -1;
}

// Writes a copy of the song into the open `folder` as STEM-STAMP[-N]MARK.hsc, the stamp
// of `moment`, N from `first_number` on (1 stands for none), MARK empty for a copy made
// while running, else kEndedMark or kReplacedMark; `name` receives its name.
// Async-signal-safe: openat, write, fsync, linkat, unlinkat and close only.
bool WriteSongCopy(int folder, const char* stem, const uint8_t* bytes, size_t size, time_t moment,
                   long utc_offset_s, int first_number, std::string_view mark, FixedText& name) {
  FixedText scratch;
  scratch.Append(".recovering-");
  scratch.AppendNumber(static_cast<unsigned long>(getpid()));
  // The signal handler's own, apart from a copy of the running program it may have
  // interrupted.
  if (mark == kEndedMark) scratch.Append(kEndedMark);
  if (!scratch.ok()) return false;
  unlinkat(folder, scratch.c_str(), 0);  // a leftover of an earlier process of the same number
  FileDescriptor fd(openat(folder, scratch.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  const bool written = WriteAll(fd.get(), bytes, size) && fsync(fd.get()) == 0;
  fd.Reset(-1);
  bool placed = false;
  for (int attempt = first_number; written && !placed && attempt < first_number + kNameAttempts;
       ++attempt) {
    name = FixedText();
    name.Append(stem);
    name.Append("-");
    AppendStamp(name, moment, utc_offset_s);
    if (attempt > 1) {
      name.Append("-");
      name.AppendNumber(static_cast<unsigned long>(attempt));
    }
    if (!mark.empty()) name.Append(mark);
    name.Append(kExtension);
    if (!name.ok()) break;
    // A link, unlike a rename, never replaces what is there already, a planted link
    // included: that name is passed over for the next.
    if (linkat(folder, scratch.c_str(), folder, name.c_str(), 0) == 0) {
      placed = true;
    } else if (errno != EEXIST) {
      break;
    }
  }
  unlinkat(folder, scratch.c_str(), 0);
  if (placed) fsync(folder);
  return placed;
}

// A name safe to stand in a file name: letters, digits, "-", "_" and "." kept, anything
// else (separators above all) made "_".
std::string SafeStem(std::string_view stem) {
  std::string safe;
  for (char ch : stem.substr(0, kMostStemBytes)) {
    const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                       (ch >= '0' && ch <= '9') || ch == '-' || ch == '_' || ch == '.';
    safe += plain ? ch : '_';
  }
  if (!safe.empty() && safe[0] == '.') safe[0] = '_';
  return safe.empty() ? "untitled" : safe;
}

// A copy made while running: STEM- then "YYYYMMDD-HHMMSS", maybe "-N", then ".hsc".
bool IsRunningCopyOf(const std::string& name, const std::string& stem) {
  if (name.size() < stem.size() + 1 + 15 + kExtension.size()) return false;
  if (name.compare(0, stem.size() + 1, stem + "-") != 0) return false;
  if (name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
    return false;
  const std::string middle =
      name.substr(stem.size() + 1, name.size() - stem.size() - 1 - kExtension.size());
  constexpr size_t kStampBytes = 15;  // YYYYMMDD-HHMMSS
  if (middle.size() < kStampBytes || (middle.size() > kStampBytes && middle.size() < 17))
    return false;
  for (size_t i = 0; i < middle.size(); ++i) {
    const bool dash = i == 8 || i == kStampBytes;
    if (dash ? middle[i] != '-' : (middle[i] < '0' || middle[i] > '9')) return false;
  }
  return true;
}

// What the signal handler writes: the song last kept, in one of two buffers so that
// keeping a new one never changes the one a signal may be writing.
struct EndSlot {
  std::array<std::array<uint8_t, kMostSongBytes>, 2> songs{};
  std::array<size_t, 2> sizes{};
  std::array<std::array<char, kMostStemBytes + 1>, 2> stems{};
  std::array<long, 2> utc_offsets{};
  // The store's places, its own strings: the state folder ("" for none), then the
  // private folder tried when that cannot be used.
  const char* state = "";
  const char* fallback = "";
  volatile sig_atomic_t active = -1;  // the buffer to write, -1 for none
  const HostRecoveryStore* owner = nullptr;
  std::array<struct sigaction, kEndSignals.size()> previous{};
  std::array<bool, kEndSignals.size()> installed{};
  // What the handler wrote, for its message.
  int written_place = -1;
  FixedText written_name;
};
// The one mutable global of the recovery: a signal handler has no other way to find
// the song.
EndSlot g_end;

void Say(std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a closed terminal takes nothing
    done += static_cast<size_t>(written);
  }
}

// Where the store's copies go: the state folder when it can be used, else the private
// fallback. Returns which took the copy (0 the state folder, 1 the fallback, -1 none)
// and leaves it open in `folder`. Async-signal-safe.
int OpenPlace(const char* state, const char* fallback, FileDescriptor& folder) {
  folder.Reset(state[0] != '\0' ? OpenFolderChain(state, false) : -1);
  if (folder.get() >= 0) return 0;
  folder.Reset(fallback[0] != '\0' ? OpenFolderChain(fallback, true) : -1);
  return folder.get() >= 0 ? 1 : -1;
}

// Writes into the first place that takes the copy: the state folder, else the fallback,
// also when the state folder opens but takes no file (full, read-only). `write(folder,
// place)` says whether it wrote. The place written (0 the state folder, 1 the fallback),
// or -1. Async-signal-safe when `write` is.
template <class Write>
int WriteInFirstPlace(const char* state, const char* fallback, Write&& write) {
  FileDescriptor folder;
  const int place = OpenPlace(state, fallback, folder);
  if (place >= 0 && write(folder.get(), place)) return place;
  if (place != 0 || fallback[0] == '\0') return -1;
  folder.Reset(OpenFolderChain(fallback, true));
  return folder.get() >= 0 && write(folder.get(), 1) ? 1 : -1;
}

// Why the state folder was passed over, for the message that says where the song went.
void SayWhyNotTheState(const char* state) {
  if (state[0] == '\0') {
    Say("neither XDG_STATE_HOME nor HOME names a state folder");
  } else {
    Say("the state folder ");
    Say(state);
    Say(" could not be used");
  }
}

// The song last kept, into the first place that takes it. Async-signal-safe.
void WriteAtEnd(int which) {
  FixedText name;
  g_end.written_place = WriteInFirstPlace(g_end.state, g_end.fallback, [&](int folder, int) {
    return WriteSongCopy(folder, g_end.stems[which].data(), g_end.songs[which].data(),
                         g_end.sizes[which], Now(), g_end.utc_offsets[which], 1, kEndedMark, name);
  });
  g_end.written_name = name;
}

void SayWhereItWent() {
  const char* folder = g_end.written_place == 0 ? g_end.state : g_end.fallback;
  if (g_end.written_place < 0) {
    Say("wavelorn: the song had unsaved changes and could not be written anywhere: ");
    SayWhyNotTheState(g_end.state);
    Say(", and neither could ");
    Say(g_end.fallback);
    Say("\n");
    return;
  }
  Say("wavelorn: the song had unsaved changes; ");
  if (g_end.written_place == 1) {
    SayWhyNotTheState(g_end.state);
    Say(", so ");
  }
  Say("they were written to ");
  Say(folder);
  Say("/");
  Say(g_end.written_name.view());
  Say("\n");
}

void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const int which = g_end.active;
  if (which >= 0) {
    g_end.active = -1;  // once
    WriteAtEnd(which);
  }
  struct sigaction before {};
  for (size_t i = 0; i < kEndSignals.size(); ++i)
    if (kEndSignals[i] == signal_number) before = g_end.previous[i];
  sigaction(signal_number, &before, nullptr);
  // The handler before ours gives the terminal back (and raises the signal again, to be
  // delivered once we return); the message then lands on the restored terminal.
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  }
  if (which >= 0) SayWhereItWent();
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_DFL) raise(signal_number);
  errno = saved_errno;
}

}  // namespace

HostRecoveryStore::HostRecoveryStore(std::string directory, std::string fallback)
    : directory_(std::move(directory)), fallback_(std::move(fallback)) {
  for (std::string* place : {&directory_, &fallback_})
    while (place->size() > 1 && place->back() == '/') place->pop_back();
}

HostRecoveryStore::~HostRecoveryStore() {
  if (g_end.owner == this) RemoveRecoveryOnSignals();
}

std::string HostRecoveryStore::DefaultDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/wavelorn";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/wavelorn";
  return {};
}

std::string HostRecoveryStore::FallbackDirectory() {
  const char* temporary = std::getenv("TMPDIR");
  const std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
  return base + "/wavelorn-" + std::to_string(geteuid());
}

void HostRecoveryStore::KeepForEnd(std::span<const uint8_t> song_file, std::string_view stem) {
  if (g_end.owner != this) return;
  if (song_file.empty() || song_file.size() > kMostSongBytes) {
    g_end.active = -1;
    return;
  }
  const int spare = g_end.active == 0 ? 1 : 0;
  std::copy(song_file.begin(), song_file.end(), g_end.songs[spare].begin());
  g_end.sizes[spare] = song_file.size();
  const std::string safe = SafeStem(stem);
  std::memcpy(g_end.stems[spare].data(), safe.c_str(), safe.size() + 1);
  g_end.utc_offsets[spare] = UtcOffsetNow();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_end.active = spare;
}

std::string HostRecoveryStore::WriteCopy(std::span<const uint8_t> song_file, std::string_view stem,
                                         bool at_end) {
  return WriteMarkedCopy(song_file, stem, at_end ? kEndedMark : std::string_view());
}

std::string HostRecoveryStore::WriteReplacedCopy(std::span<const uint8_t> song_file,
                                                 std::string_view stem) {
  return WriteMarkedCopy(song_file, stem, kReplacedMark);
}

std::string HostRecoveryStore::WriteMarkedCopy(std::span<const uint8_t> song_file,
                                               std::string_view stem, std::string_view mark) {
  std::string written;
  WriteInFirstPlace(directory_.c_str(), fallback_.c_str(), [&](int folder, int place) {
    written = WriteCopyIn(folder, place == 0 ? directory_ : fallback_, song_file, stem, mark);
    return !written.empty();
  });
  return written;
}

std::string HostRecoveryStore::WriteCopyIn(int folder, const std::string& folder_path,
                                           std::span<const uint8_t> song_file,
                                           std::string_view stem, std::string_view mark) {
  const bool running = mark.empty();
  const std::string safe = SafeStem(stem);
  const time_t moment = Now();
  const long utc_offset_s = UtcOffsetNow();
  FixedText stamp;
  AppendStamp(stamp, moment, utc_offset_s);

  // This song's copies so far, oldest first: by the time in the name, then by the
  // number of a copy made in the same second, which only ever grows.
  struct Copy {
    std::string stamp;
    int number = 1;
    std::string name;
    bool operator<(const Copy& other) const {
      return std::tie(stamp, number) < std::tie(other.stamp, other.number);
    }
  };
  std::vector<Copy> copies;
  // A listing of its own: closedir closes the descriptor it is given.
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (!IsRunningCopyOf(name, safe)) continue;
      const size_t stamp_end = safe.size() + 1 + 15;
      const bool numbered = name[stamp_end] == '-';
      copies.push_back({name.substr(safe.size() + 1, 15),
                        numbered ? std::atoi(name.c_str() + stamp_end + 1) : 1, name});
    }
    closedir(dir);
  } else if (listing >= 0) {
    close(listing);
  }
  int first_number = 1;
  for (const Copy& copy : copies)
    if (copy.stamp == stamp.view()) first_number = std::max(first_number, copy.number + 1);

  FixedText name;
  if (!WriteSongCopy(folder, safe.c_str(), song_file.data(), song_file.size(), moment,
                     utc_offset_s, running ? first_number : 1, mark, name))
    return {};
  if (running) {
    std::sort(copies.begin(), copies.end());
    // The one just written is the newest; the oldest beyond the few kept go.
    for (size_t i = 0; i + kCopiesKept < copies.size() + 1; ++i)
      unlinkat(folder, copies[i].name.c_str(), 0);
  }
  return folder_path + "/" + std::string(name.view());
}

void InstallRecoveryOnSignals(HostRecoveryStore& store) {
  RemoveRecoveryOnSignals();
  if (store.directory().empty() && store.fallback().empty()) return;
  g_end.state = store.directory().c_str();
  g_end.fallback = store.fallback().c_str();
  g_end.active = -1;
  g_end.owner = &store;
  struct sigaction action {};
  action.sa_sigaction = OnEndSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndSignals) sigaddset(&action.sa_mask, signal_number);
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kEndSignals[i], nullptr, &current);
    const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    g_end.installed[i] = !ignored && sigaction(kEndSignals[i], &action, &g_end.previous[i]) == 0;
  }
}

void RemoveRecoveryOnSignals() {
  g_end.active = -1;
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    if (g_end.installed[i]) sigaction(kEndSignals[i], &g_end.previous[i], nullptr);
    g_end.installed[i] = false;
  }
  g_end.owner = nullptr;
  g_end.state = "";
  g_end.fallback = "";
}

}  // namespace wavelorn::platform
