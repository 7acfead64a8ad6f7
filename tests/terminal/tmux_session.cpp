/*
 * Runs a terminal program in a private tmux server and reads back what it shows. Each request is a
 * tmux client process started by Run, which finds the server through the instance's own socket
 * name. A session must be started before keys are sent or the pane is read, and a new start first
 * ends the session before it. Captures come as plain text or, with colour sequences, as cells
 * built by ParseRow and ApplySgr. Output appears some time after a key, so callers poll for it.
 * The directory lasts until the destructor, after the server has ended.
 */
#include "tests/terminal/tmux_session.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/program_home.h"

extern char** environ;

namespace wavelorn::testing {
namespace {

// Runs a program found on PATH with its standard output captured and standard error
// dropped; returns the output, and the exit status through `exit_status`.
std::string Run(const std::vector<std::string>& argv, int* exit_status) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    if (exit_status != nullptr) *exit_status = -1;
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these out in the order they are added: the pipe's write end has to become
  // standard output before both original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);

  // A test run inside tmux must not steer the user's own server.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TMUX=", 5) != 0 && std::strncmp(*entry, "TMUX_PANE=", 10) != 0)
      environment.emplace_back(*entry);
  }
  // posix_spawnp takes null-terminated arrays of writable strings. The pointers lead into
  // environment and argv_copy, so neither may change until the call is done.
  std::vector<char*> env_pointers;
  for (std::string& entry : environment) env_pointers.push_back(entry.data());
  env_pointers.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  std::vector<char*> argv_pointers;
  for (std::string& argument : argv_copy) argv_pointers.push_back(argument.data());
  argv_pointers.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv_pointers[0], &actions, nullptr, argv_pointers.data(),
                                   env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // The read below ends when the last write end is closed; with this one left open in the parent
  // it would wait for ever.
  close(pipe_fds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t count = 0;
    // The output is drained before waitpid: a child with more to say than the pipe holds would
    // block, and waiting for its end first would block both.
    while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0 ||
           (count < 0 && errno == EINTR)) {
      if (count > 0) output.append(buffer, static_cast<size_t>(count));
    }
  }
  close(pipe_fds[0]);
  int status = -1;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1, the same as one that could not be started.
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  if (exit_status != nullptr) *exit_status = status;
  return output;
}

std::string IndexedColour(int index) { return "colour" + std::to_string(index); }

std::string RgbColour(int red, int green, int blue) {
  // Exactly a # sign, six hex digits and the terminator; the masks keep each part to two digits.
  // 40, 81, 255 gives #2851ff.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", red & 255, green & 255, blue & 255);
  return text;
}

// Applies one SGR sequence's parameters, as tmux writes them in a captured pane.
void ApplySgr(const std::vector<int>& parameters, PaneCell& pen) {
  // ESC[m without parameters is a full reset, the same as ESC[0m.
  if (parameters.empty()) {
    pen = PaneCell{};
    return;
  }
  for (size_t i = 0; i < parameters.size(); ++i) {
    const int p = parameters[i];
    std::string* target = nullptr;
    if (p == 38) target = &pen.foreground;
    if (p == 48) target = &pen.background;
    if (target != nullptr) {
      // The colour's own parameters have to be stepped over. In 38;5;227 the 5 would otherwise
      // switch blinking on, and in 38;2;40;81;255 the 40 would set the background.
      if (i + 2 < parameters.size() && parameters[i + 1] == 5) {
        *target = IndexedColour(parameters[i + 2]);
        i += 2;
      } else if (i + 4 < parameters.size() && parameters[i + 1] == 2) {
        *target = RgbColour(parameters[i + 2], parameters[i + 3], parameters[i + 4]);
        i += 4;
      }
      continue;
    }
    if (p == 0) pen = PaneCell{};
    if (p == 1) pen.bold = true;
    if (p == 22) pen.bold = false;
    if (p == 5) pen.blink = true;
    if (p == 25) pen.blink = false;
    if (p == 7) pen.reverse = true;
    if (p == 27) pen.reverse = false;
    if (p >= 30 && p <= 37) pen.foreground = IndexedColour(p - 30);
    // The bright colours follow the first eight: 91 becomes colour9.
    if (p >= 90 && p <= 97) pen.foreground = IndexedColour(p - 90 + 8);
    if (p == 39) pen.foreground = "default";
    if (p >= 40 && p <= 47) pen.background = IndexedColour(p - 40);
    if (p >= 100 && p <= 107) pen.background = IndexedColour(p - 100 + 8);
    if (p == 49) pen.background = "default";
  }
}

// Each character becomes a cell with the pen as the sequences before it left it. A cell's index
// matches its screen column as long as the characters are one column wide.
std::vector<PaneCell> ParseRow(const std::string& line) {
  std::vector<PaneCell> cells;
  PaneCell pen;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
      // A sequence ending in another letter is skipped without touching the pen.
      if (end < line.size() && line[end] == 'm') {
        std::vector<int> parameters;
        std::string number;
        // The loop includes the final m, which closes the last number: 1;38;5;227m gives 1, 38, 5
        // and 227. A bare m gives an empty list, and an empty field before a semicolon counts as
        // 0.
        for (size_t k = i + 2; k <= end; ++k) {
          if (line[k] == ';' || k == end) {
            if (!number.empty() || line[k] != 'm') parameters.push_back(std::atoi(number.c_str()));
            number.clear();
          } else {
            number += line[k];
          }
        }
        ApplySgr(parameters, pen);
      }
      i = end + 1;
      continue;
    }
    // One UTF-8 character, lead byte and continuation bytes.
    size_t length = 1;
    // Continuation bytes have the form 10xxxxxx. U+2554 is E2 95 94, so length grows to 3.
    while (i + length < line.size() &&
           (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80)
      ++length;
    PaneCell cell = pen;
    cell.text = line.substr(i, length);
    cells.push_back(cell);
    i += length;
  }
  return cells;
}

// True while `pid` is a process that has not ended (an ended one not yet collected by
// its parent counts as ended).
bool ProcessRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state letter follows the program name in parentheses. The name may itself hold spaces and
  // parentheses, so the last closing one is taken: in "412 (a) b) Z 1" the state is Z.
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

}  // namespace

bool Eventually(const std::function<bool()>& condition, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  // The condition is tried before the clock is looked at, so it runs at least once even with a
  // timeout of 0. A slow condition is not interrupted.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool TmuxSession::Available() {
  int status = -1;
  Run({"tmux", "-V"}, &status);
  return status == 0;
}

TmuxSession::TmuxSession() {
  static int sessions = 0;
  // The process id keeps test programs running side by side apart, the counter the sessions within
  // one.
  socket_ = "wavelorn-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
  std::string pattern = (std::filesystem::temp_directory_path() / "wavelorn-tmux-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern. If it fails, directory_ is not set,
  // which the destructor checks for.
  if (mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
}

TmuxSession::~TmuxSession() {
  kill();
  if (!directory_.empty()) {
    std::error_code ignored;
    // The overload that throws would end the whole test program if it failed inside a destructor.
    std::filesystem::remove_all(directory_, ignored);
  }
}

std::string TmuxSession::Tmux(const std::vector<std::string>& arguments, int* exit_status) {
  std::vector<std::string> argv = {"tmux", "-L", socket_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return Run(argv, exit_status);
}

bool TmuxSession::start(const std::string& command, int cols, int rows) {
  kill();
  const std::string config = directory_ + "/tmux.conf";
  {
    // The block closes the stream, so the settings are on disk before tmux reads them. With
    // remain-on-exit the pane can still be captured after its command has ended.
    std::ofstream out(config);
    out << "set -g status off\n"
           "set -g remain-on-exit on\n"
           "set -g default-terminal xterm-256color\n"
           "set -g default-shell /bin/sh\n"
           "set -g history-limit 0\n"
           "set -g escape-time 0\n";
  }
  // The command starts in the session's directory, with its home there too.
  std::vector<std::string> arguments = {"-f",          config,
                                        "new-session", "-d",
                                        "-s",          "test",
                                        "-x",          std::to_string(cols),
                                        "-y",          std::to_string(rows),
                                        "-c",          directory_,
                                        "-e",          "LC_ALL=C.UTF-8"};
  for (const std::string& entry : ProgramHome(directory_)) {
    arguments.push_back("-e");
    arguments.push_back(entry);
  }
  // The command goes last and as a single argument, which tmux hands to the shell; its semicolons
  // and redirections work because of that.
  arguments.push_back(command);
  int status = -1;
  Tmux(arguments, &status);
  // Status 0 means that tmux made the session, not that the command succeeded or has drawn
  // anything yet.
  running_ = status == 0;
  if (running_) socket_path_ = Tmux({"display-message", "-p", "#{socket_path}"});
  while (!socket_path_.empty() && socket_path_.back() == '\n') socket_path_.pop_back();
  return running_;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::send_text(const std::string& text) {
  // With -l tmux does not look the text up as a key name: "Up" types two letters here, but presses
  // the arrow key in send_keys.
  Tmux({"send-keys", "-t", "test", "-l", text});
}

std::string TmuxSession::capture() { return Tmux({"capture-pane", "-p", "-t", "test"}); }

std::vector<std::vector<PaneCell>> TmuxSession::capture_cells() {
  const std::string text = Tmux({"capture-pane", "-p", "-e", "-t", "test"});
  std::vector<std::vector<PaneCell>> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    rows.push_back(ParseRow(text.substr(start, end - start)));
    // Stepping past the newline means the last one adds no extra row, while a blank line still
    // gives an empty row, so row numbers hold.
    start = end + 1;
  }
  return rows;
}

PaneCell TmuxSession::cell(int row, int column) {
  const auto rows = capture_cells();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  const auto& cells = rows[row - 1];
  // tmux leaves out spaces at a row's end, so a row may have fewer cells than the pane has
  // columns. A place beyond them gives a default cell.
  if (column < 1 || column > static_cast<int>(cells.size())) return {};
  return cells[column - 1];
}

bool TmuxSession::wait_for_text(const std::string& text, double timeout_s) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    // The capture has a newline after each row, so a text that runs over two rows is not found.
    if (capture().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TmuxSession::query(const std::string& format) {
  std::string text = Tmux({"display-message", "-p", "-t", "test", format});
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void TmuxSession::resize(int cols, int rows) {
  Tmux({"resize-window", "-t", "test", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

void TmuxSession::kill() {
  // Both start and the destructor call this, so it has to do nothing when no session runs.
  if (!running_) return;
  // A tracker ended by the closing terminal writes its recovered song on the way out: the
  // session waits for it, so the directory it writes into is not removed before that
  // write and made again after.
  const pid_t pane =
      std::atoi(Tmux({"display-message", "-p", "-t", "test", "#{pane_pid}"}).c_str());
  Tmux({"kill-server"});
  // The pane's process is the server's child, so waitpid cannot be used on it and /proc is polled,
  // for about 5 seconds at most. Its id is fetched while the server can still answer; 0 means it
  // gave none.
  if (pane > 0) Eventually([pane] { return !ProcessRuns(pane); }, 5.0);
  running_ = false;
  if (!socket_path_.empty()) unlink(socket_path_.c_str());
  socket_path_.clear();
}

}  // namespace wavelorn::testing
