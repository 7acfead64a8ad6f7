#pragma once
// The program (or the converter) run as a user runs it, in a child process: in a folder
// the test chooses, with the environment the test gives, its standard output and error
// gathered, and killed should it outlive a deadline, so that a program that hangs fails
// its test instead of stalling the suite.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_home.h"

namespace wavelorn::testing {

struct ProgramResult {
  int exit_code = -1;  // -1 when it did not end by itself in time
  bool timed_out = false;
  std::string output;  // standard output and error together
};

// Runs `program` with `args`. In the child, `enter` makes the current directory (a
// chdir, or a walk down a chain too deep to name) and returns false when it cannot;
// `environment` is the whole environment, NAME=value.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::function<bool()>& enter,
                                const std::vector<std::string>& environment,
                                double deadline_s = 20) {
  ProgramResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return result;
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (std::string& text : argv_text) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = environment;
  for (std::string& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    if (!enter()) _exit(125);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(126);
  }
  close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(deadline_s * 1000));
  for (;;) {
    pollfd wait_for{fds[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      result.timed_out = true;
      break;
    }
    if (poll(&wait_for, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// The environment of a program a test starts: its home and state folder inside `home`.
inline std::vector<std::string> EnvironmentIn(const std::string& home) {
  std::vector<std::string> environment = ProgramHome(home);
  environment.insert(environment.end(), {"PATH=/usr/bin:/bin", "TERM=dumb"});
  return environment;
}

inline std::function<bool()> EnterDirectory(const std::string& directory) {
  return [directory] { return chdir(directory.c_str()) == 0; };
}

}  // namespace wavelorn::testing
