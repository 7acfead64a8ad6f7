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
constexpr size_t kMostPathBytes = 1024;
constexpr size_t kMostStemBytes = 64;
constexpr std::string_view kExtension = ".hsc";
constexpr std::string_view kEndedMark = "-ended";
constexpr int kNameAttempts = 100;
constexpr std::array<int, 3> kEndSignals = {SIGHUP, SIGTERM, SIGINT};

// A text built in a fixed buffer, usable in a signal handler.
class FixedText {
 public:
  bool Append(std::string_view text) {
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
  std::array<char, kMostPathBytes> buffer_{};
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

// Makes the directory and those above it that are missing, for the owner alone.
// Async-signal-safe: mkdir and stat only.
bool MakeDirectories(const char* directory) {
  FixedText part;
  for (const char* at = directory; *at != '\0'; ++at) {
    if (*at == '/' && at != directory) {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    part.Append(std::string_view(at, 1));
  }
  if (!part.ok() || (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)) return false;
  struct stat info {};
  return stat(directory, &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes a copy of the song as DIRECTORY/STEM-STAMP[-N][-ended].hsc, the stamp of
// `moment`, N from `first_number` on (1 stands for none); `path` receives its name.
// Async-signal-safe: open, write, fsync, link, unlink and close only.
bool WriteSongCopy(const char* directory, const char* stem, const uint8_t* bytes, size_t size,
                   time_t moment, long utc_offset_s, int first_number, bool at_end,
                   FixedText& path) {
  // Made only now: no copy, no directory of ours in the user's home.
  if (!MakeDirectories(directory)) return false;
  FixedText scratch;
  scratch.Append(directory);
  scratch.Append("/.recovering-");
  scratch.AppendNumber(static_cast<unsigned long>(getpid()));
  // The signal handler's own, apart from a periodic copy it may have interrupted.
  if (at_end) scratch.Append(kEndedMark);
  if (!scratch.ok()) return false;
  unlink(scratch.c_str());  // a leftover of an earlier process of the same number
  FileDescriptor fd(open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return false;
  const bool written = WriteAll(fd.get(), bytes, size) && fsync(fd.get()) == 0;
  fd.Reset(-1);
  bool placed = false;
  for (int attempt = first_number; written && !placed && attempt < first_number + kNameAttempts;
       ++attempt) {
    path = FixedText();
    path.Append(directory);
    path.Append("/");
    path.Append(stem);
    path.Append("-");
    AppendStamp(path, moment, utc_offset_s);
    if (attempt > 1) {
      path.Append("-");
      path.AppendNumber(static_cast<unsigned long>(attempt));
    }
    if (at_end) path.Append(kEndedMark);
    path.Append(kExtension);
    if (!path.ok()) break;
    // A link, unlike a rename, never replaces a file that is there already.
    if (link(scratch.c_str(), path.c_str()) == 0) {
      placed = true;
    } else if (errno != EEXIST) {
      break;
    }
  }
  unlink(scratch.c_str());
  if (!placed) return false;
  FileDescriptor folder(open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
  return true;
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
  std::array<char, kMostPathBytes> directory{};
  volatile sig_atomic_t active = -1;  // the buffer to write, -1 for none
  const HostRecoveryStore* owner = nullptr;
  std::array<struct sigaction, kEndSignals.size()> previous{};
  std::array<bool, kEndSignals.size()> installed{};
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

void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const int which = g_end.active;
  FixedText path;
  bool written = false;
  if (which >= 0) {
    g_end.active = -1;  // once
    written =
        WriteSongCopy(g_end.directory.data(), g_end.stems[which].data(), g_end.songs[which].data(),
                      g_end.sizes[which], Now(), g_end.utc_offsets[which], 1, true, path);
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
  if (written) {
    Say("wavelorn: the song had unsaved changes; they were written to ");
    Say(path.view());
    Say("\n");
  } else if (which >= 0) {
    Say("wavelorn: the song had unsaved changes and could not be written anywhere\n");
  }
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_DFL) raise(signal_number);
  errno = saved_errno;
}

}  // namespace

HostRecoveryStore::HostRecoveryStore(std::string directory) : directory_(std::move(directory)) {
  while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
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
  if (directory_.empty()) return {};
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
  if (DIR* dir = opendir(directory_.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (!IsRunningCopyOf(name, safe)) continue;
      const size_t stamp_end = safe.size() + 1 + 15;
      const bool numbered = name[stamp_end] == '-';
      copies.push_back({name.substr(safe.size() + 1, 15),
                        numbered ? std::atoi(name.c_str() + stamp_end + 1) : 1, name});
    }
    closedir(dir);
  }
  int first_number = 1;
  for (const Copy& copy : copies)
    if (copy.stamp == stamp.view()) first_number = std::max(first_number, copy.number + 1);

  FixedText path;
  if (!WriteSongCopy(directory_.c_str(), safe.c_str(), song_file.data(), song_file.size(), moment,
                     utc_offset_s, at_end ? 1 : first_number, at_end, path))
    return {};
  if (!at_end) {
    std::sort(copies.begin(), copies.end());
    // The one just written is the newest; the oldest beyond the few kept go.
    for (size_t i = 0; i + kCopiesKept < copies.size() + 1; ++i)
      unlink((directory_ + "/" + copies[i].name).c_str());
  }
  return std::string(path.view());
}

void InstallRecoveryOnSignals(HostRecoveryStore& store) {
  RemoveRecoveryOnSignals();
  const std::string& directory = store.directory();
  if (directory.empty() || directory.size() >= g_end.directory.size()) return;
  std::memcpy(g_end.directory.data(), directory.c_str(), directory.size() + 1);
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
}

}  // namespace wavelorn::platform
