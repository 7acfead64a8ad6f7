#include "platform/terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace wavelorn::platform {
namespace {

constexpr std::array<int, 10> kSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
                                          SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGABRT};

bool IsFault(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
         signal_number == SIGILL;
}

// The process-wide state a signal handler needs. It is the only mutable global of the
// terminal front-end: a handler has no other way to find the terminal.
struct RestoreState {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios original_modes{};
  std::array<char, 512> reset_bytes{};
  size_t reset_length = 0;
  std::array<struct sigaction, kSignals.size()> previous{};
  std::array<bool, kSignals.size()> installed{};
  bool exit_hook_registered = false;
};
RestoreState g_restore;

// Async-signal-safe: write() and tcsetattr() only.
void RestoreNow() {
  if (!g_restore.armed) return;
  g_restore.armed = 0;
  const char* bytes = g_restore.reset_bytes.data();
  size_t left = g_restore.reset_length;
  while (left > 0) {
    const ssize_t written = write(g_restore.fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // a hung-up terminal takes nothing; the modes still go back
    bytes += written;
    left -= static_cast<size_t>(written);
  }
  tcsetattr(g_restore.fd, TCSANOW, &g_restore.original_modes);
}

void OnSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  RestoreNow();
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (kSignals[i] == signal_number) sigaction(signal_number, &g_restore.previous[i], nullptr);
  }
  // A fault sent by kill() has no instruction to return to, so it is raised like the rest.
  const bool genuine_fault = IsFault(signal_number) && info != nullptr && info->si_code > 0;
  // Blocked while this handler runs: delivered to the previous action when it returns.
  if (!genuine_fault) raise(signal_number);
  errno = saved_errno;
}

void RestoreAtExit() { RestoreNow(); }

}  // namespace

void InstallTerminalRestore(int fd, const termios& original_modes) {
  // Installed twice, the handlers would find themselves as the previous action.
  RemoveTerminalRestore();
  g_restore.fd = fd;
  g_restore.original_modes = original_modes;
  g_restore.reset_length = 0;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    const bool has_handler = (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL;
    const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    if (ignored || (has_handler && !IsFault(kSignals[i]) && kSignals[i] != SIGABRT)) {
      g_restore.installed[i] = false;
      continue;
    }
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    g_restore.installed[i] = sigaction(kSignals[i], &action, &g_restore.previous[i]) == 0;
  }
  if (!g_restore.exit_hook_registered) {
    g_restore.exit_hook_registered = true;
    std::atexit(RestoreAtExit);
  }
}

void ArmTerminalRestore(std::string_view reset_bytes) {
  g_restore.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const size_t length = std::min(reset_bytes.size(), g_restore.reset_bytes.size());
  std::memcpy(g_restore.reset_bytes.data(), reset_bytes.data(), length);
  g_restore.reset_length = length;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_restore.armed = 1;
}

void RemoveTerminalRestore() {
  g_restore.armed = 0;
  for (size_t i = 0; i < kSignals.size(); ++i) {
    if (g_restore.installed[i]) sigaction(kSignals[i], &g_restore.previous[i], nullptr);
    g_restore.installed[i] = false;
  }
}

std::string WithoutPadding(std::string_view terminfo_string) {
  std::string out;
  for (size_t i = 0; i < terminfo_string.size(); ++i) {
    if (terminfo_string[i] == '$' && i + 1 < terminfo_string.size() &&
        terminfo_string[i + 1] == '<') {
      const size_t end = terminfo_string.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += terminfo_string[i];
  }
  return out;
}

}  // namespace wavelorn::platform
