/*
 * Asks the tmux command for the server's escape-time and words advice when it is long.
 * TmuxEscapeTime_ms spawns tmux with its output on a pipe, collects the answer until end of file
 * or a deadline, reaps the child and parses the number; a failed pipe, spawn or parse yields an
 * empty optional. EscapeTimeNote takes that optional as it is, so an unknown time gives no advice.
 */
#include "platform/terminal/tmux_escape_time.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace wavelorn::platform {
namespace {

constexpr int kAnswerTimeout_ms = 1000;

}  // namespace

std::optional<int> TmuxEscapeTime_ms() {
  const char* tmux = std::getenv("TMUX");
  if (tmux == nullptr || *tmux == '\0') return std::nullopt;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char program[] = "tmux";
  char show[] = "show-options";
  char flags[] = "-sv";
  char option[] = "escape-time";
  char* argv[] = {program, show, flags, option, nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go, or read would not report end of file when tmux exits.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string answer;
  bool ended = false;  // the answer is whole: tmux closed its output
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeout_ms);
  for (;;) {
    // The time left is worked out afresh each round, so interrupted calls and an answer in pieces
    // share one deadline instead of each getting a full second.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{out[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t count = read(out[0], buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ended = count == 0;
      break;
    }
    answer.append(buffer, static_cast<size_t>(count));
    if (answer.size() > 64) break;  // not an answer to this question
  }
  close(out[0]);
  if (!ended) kill(child, SIGKILL);  // a tmux that does not answer is not waited for
  // Reaps the child whether it ended or was killed, so no zombie is left behind.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (answer.empty() || answer.size() > 64) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(answer.c_str(), &end, 10);
  // The number must be followed by a newline or the end of the text: "500\n" gives 500, while
  // "12x", "-1" and text without digits are refused.
  if (end == answer.c_str() || value < 0 || (*end != '\n' && *end != '\0')) return std::nullopt;
  // strtol gives LONG_MAX on overflow; the cap keeps the result within int.
  return static_cast<int>(std::min(value, 1L << 30));
}

std::string EscapeTimeNote(std::optional<int> escape_time_ms) {
  if (!escape_time_ms || *escape_time_ms <= kLongestHarmlessEscapeTime_ms) return {};
  return "tmux takes Esc and a key typed within " + std::to_string(*escape_time_ms) +
         " ms after it as Alt with that key.\n"
         "For an Esc of its own: tmux set -sg escape-time 10\n"
         "(and the line set -sg escape-time 10 in ~/.tmux.conf to keep it).";
}

}  // namespace wavelorn::platform
