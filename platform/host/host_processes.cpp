/*
 * Runs a program from a given directory and passes its standard output to a callback one line at a
 * time. RunSibling prepares a pipe and the spawn settings, starts the child, reads with ReadUntil
 * until the output ends and collects the exit code with WaitUntil. One deadline, taken before the
 * spawn, covers both stages; once it passes, the child's process group is killed and the child is
 * reaped. The callback runs inside RunSibling, on the caller's thread.
 */
#include "platform/host/host_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <utility>

extern char** environ;

namespace wavelorn::platform {
namespace {

// A child's line longer than this is not one of the lines we understand; it is
// dropped rather than held.
constexpr size_t kMaxLineBytes = 64 * 1024;

// Ties init and destroy of the C object to a scope, so the early returns in RunSibling need no
// cleanup. Copying is barred because two owners would destroy it twice.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Splits what the child writes into lines, without holding more than one line.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view)>& sink) : sink_(sink) {}
  void Feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') {
        Flush();
      } else if (line_.size() < kMaxLineBytes) {
        line_ += data[i];
      } else {
        // Later bytes are skipped up to the next newline, and Flush then drops the whole line:
        // 65536 bytes still pass, 65537 do not.
        overlong_ = true;
      }
    }
  }
  void Flush() {
    if (!overlong_ && sink_) sink_(line_);
    line_.clear();
    overlong_ = false;
  }
  // True when the output ended without a final newline, so the last line still waits for a Flush.
  bool pending() const { return !line_.empty() || overlong_; }

 private:
  // Held by reference, so the callback must outlive the splitter.
  const std::function<void(std::string_view)>& sink_;
  std::string line_;
  bool overlong_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Reads the child's output until it closes its end or the deadline passes. False when
// the deadline passed first.
bool ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, LineSplitter& lines) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked on each pass, so a child that keeps writing cannot push the deadline back.
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    // The cap of 1000 ms keeps the value within int for long limits; a timeout of poll just goes
    // round the loop again.
    const int polled = poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (polled < 0 && errno != EINTR) return true;
    if (polled <= 0) continue;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read of 0 means every holder of the write end has closed it, including processes the child
    // started. A read error ends the loop the same way.
    if (got <= 0) return true;
    lines.Feed(buffer, static_cast<size_t>(got));
  }
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit code and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the child to end until the deadline; past it, stops the child's whole group.
// The child has closed its output by now, so it is about to end: the waits are short.
int WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    // WNOHANG returns at once while the child still runs, so the loop can watch the deadline,
    // looking every 5 ms.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    const timespec pause{0, 5'000'000};
    nanosleep(&pause, nullptr);
  }
  // The negative number addresses the group, whose id equals the child's pid because it was
  // spawned with group 0. The wait afterwards keeps the child from staying a zombie.
  kill(-pid, SIGKILL);
  WaitFor(pid);
  return -1;
}

}  // namespace

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  // readlink adds no terminating zero, so the length must be passed on.
  const std::string executable(path, static_cast<size_t>(length));
  const size_t slash = executable.rfind('/');
  // "/usr/bin/prog" gives "/usr/bin"; for "/prog" the slash itself is kept, giving "/".
  return slash == std::string::npos ? std::string() : executable.substr(0, slash == 0 ? 1 : slash);
}

HostProcesses::HostProcesses(std::string program_directory, std::string working_directory,
                             double time_limit_s)
    : program_directory_(std::move(program_directory)),
      working_directory_(std::move(working_directory)),
      time_limit_s_(time_limit_s) {
  if (program_directory_.empty()) program_directory_ = ExecutableDirectory();
}

int HostProcesses::RunSibling(const std::string& program, const std::vector<std::string>& arguments,
                              const std::function<void(std::string_view line)>& on_output_line) {
  // Without a "/" the name cannot lead out of the program directory.
  if (program_directory_.empty() || program.empty() || program.find('/') != std::string::npos)
    return -1;
  const std::string path = program_directory_ + "/" + program;

  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 makes as its standard
  // output does not inherit the flag.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!working_directory_.empty())
    posix_spawn_file_actions_addchdir_np(actions.get(), working_directory_.c_str());

  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, which must be complete by now and stay unchanged until the
  // spawn, as a reallocation would leave them dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A group of its own, so that a child stopped at its time limit takes whatever it
  // started with it.
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(attributes.get(), 0);

  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(time_limit_s_));
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  // Our copy of the write end must go, or the read would never see the end of the output.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return -1;
  }

  LineSplitter lines(on_output_line);
  const bool ended = ReadUntil(pipe_fds[0], deadline, lines);
  close(pipe_fds[0]);
  if (!ended) {
    kill(-pid, SIGKILL);
    WaitFor(pid);
    return -1;
  }
  if (lines.pending()) lines.Flush();
  // Closing its output does not mean that the child has exited, so what is left of the time limit
  // applies here too.
  return WaitUntil(pid, deadline);
}

}  // namespace wavelorn::platform
