/*
 * Starts and ends child processes, and drives a private Xvfb server through one Xlib connection.
 * VirtualDisplay::Start launches the server as a Child, waits on a pipe until it reports ready,
 * and only then opens the connection that the window calls share, so it must succeed before any of
 * them. Tools run as separate children that reach the same server through DISPLAY. A positive pid_
 * means a child still to be reaped; it becomes -1 once the child is reaped or moved from.
 */
#include "tests/window/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace wavelorn::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr Seconds kServerStartTimeout{15};
constexpr int kDisplayAttempts = 10;
constexpr Seconds kToolTimeout{15};
constexpr Seconds kExitGrace{5};
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// Xlib's default handler ends the process on an error such as a window that vanished between being
// listed and being queried. With this one the failing call just returns its failure value.
int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<Child> Child::Start(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& environment,
                                  const std::string& directory, const std::string& stdout_path,
                                  std::vector<std::pair<int, int>> inherited_fds) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  for (const std::string& entry : environment) {
    // The key keeps its '=', so "DISPLAY=:2540" replaces an inherited "DISPLAY=:0" but leaves a
    // longer name starting with DISPLAY alone. An entry must contain '=': without one the key is
    // empty and matches every string.
    const std::string key = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env_strings, [&](const std::string& s) { return s.starts_with(key); });
    env_strings.push_back(entry);
  }
  // Pointers are taken only once the list is complete, since a growing vector moves its strings.
  std::vector<char*> env_pointers;
  for (std::string& s : env_strings) env_pointers.push_back(s.data());
  env_pointers.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_pointers;
  for (std::string& s : args) arg_pointers.push_back(s.data());
  arg_pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order added, so a relative stdout_path is resolved inside
  // `directory`.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  if (!stdout_path.empty())
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
  // The duplicate does not carry close-on-exec, so a descriptor opened with that flag reaches the
  // child only under its target number.
  for (const auto& [from, to] : inherited_fds) posix_spawn_file_actions_adddup2(&actions, from, to);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, arg_pointers[0], &actions, nullptr, arg_pointers.data(),
                                  env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return std::nullopt;
  return Child(pid);
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended first, or it would run on with no owner.
    End();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

void Child::End() {
  if (pid_ <= 0) return;
  // running() reaps a child that has already ended. One that is not yet reaped keeps its id, so
  // the signals below cannot hit a stranger that reused it.
  if (running()) {
    kill(pid_, SIGTERM);
    if (!WaitForExit(kExitGrace)) {
      kill(pid_, SIGKILL);
      WaitForExit(kExitGrace);
    }
  }
}

// Reaping here discards the exit status: after a false result WaitForExit returns empty.
bool Child::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  pid_ = -1;
  return false;
}

// Looks at the child before the deadline, so even a zero timeout checks once. A death by signal
// gives 128 plus its number, as in a shell: SIGTERM (15) gives 143. A failing waitpid gives -1.
std::optional<int> Child::WaitForExit(Seconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  while (pid_ > 0) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || done < 0) {
      pid_ = -1;
      if (done < 0) return -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (SteadyClock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

struct VirtualDisplay::State {
  ::Display* x = nullptr;
};

VirtualDisplay::VirtualDisplay() : state_(std::make_unique<State>()) {}

VirtualDisplay::~VirtualDisplay() {
  // Runs before the members are destroyed, so the connection closes while the server is still up.
  if (state_->x != nullptr) XCloseDisplay(state_->x);
}

bool VirtualDisplay::Start(std::string& error) {
  // Display numbers of our own choosing, away from the usual ones and spread by process,
  // so that tests running side by side do not race for the same number; the server's
  // lock file settles the rare clash, and the loser tries the next number.
  const int first = 200 + static_cast<int>(getpid() % 500) * 10;
  for (int attempt = 0; attempt < kDisplayAttempts; ++attempt) {
    const std::string name = ":" + std::to_string(first + attempt);
    if (StartServer(name, error)) {
      name_ = name;
      state_->x = XOpenDisplay(name_.c_str());
      if (state_->x == nullptr) {
        error = "cannot connect to Xvfb on " + name_;
        return false;
      }
      XSetErrorHandler(IgnoreXErrors);
      return true;
    }
  }
  return false;
}

bool VirtualDisplay::StartServer(const std::string& name, std::string& error) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    error = "pipe: " + std::string(std::strerror(errno));
    return false;
  }
  // Xvfb writes the display number on descriptor 3 once it takes clients.
  auto server = Child::Start({"Xvfb", name, "-displayfd", "3", "-screen", "0", "800x600x24",
                              "-nolisten", "tcp", "-noreset"},
                             {}, {}, "/dev/null", {{ready[1], 3}});
  // With the test's write end closed, the server holds the last one, so its death shows as end of
  // file in the loop below.
  close(ready[1]);
  if (!server) {
    close(ready[0]);
    error = "cannot start Xvfb (Debian package xvfb)";
    return false;
  }
  std::string number;
  const auto deadline = SteadyClock::now() + kServerStartTimeout;
  // A read may return part of the number; the newline marks it complete. The short poll lets the
  // deadline be checked again.
  while (number.find('\n') == std::string::npos && SteadyClock::now() < deadline) {
    pollfd fd{ready[0], POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = read(ready[0], buffer, sizeof buffer);
    if (got <= 0) break;  // the server ended: the number is taken
    number.append(buffer, static_cast<size_t>(got));
  }
  close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    error = "Xvfb did not come up on " + name;
    return false;
  }
  // Kept only on success; on the failure return above, the local Child ends the server as it goes
  // out of scope.
  server_ = std::move(server);
  return true;
}

bool VirtualDisplay::RunTool(const std::vector<std::string>& argv) {
  auto tool = Child::Start(argv, {"DISPLAY=" + name_});
  if (!tool) return false;
  const auto status = tool->WaitForExit(kToolTimeout);
  return status && *status == 0;
}

std::optional<unsigned long> VirtualDisplay::FindWindow(const std::string& title, Seconds timeout) {
  ::Display* x = state_->x;
  const auto deadline = SteadyClock::now() + timeout;
  while (SteadyClock::now() < deadline) {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Asks for the root's direct children afresh each round, as the window may appear at any time.
    if (XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, children[i], &attributes) ||
            attributes.map_state != IsViewable)
          continue;
        if (WindowTitle(children[i]).starts_with(title)) {
          const Window found = children[i];
          XFree(children);
          return found;
        }
      }
      if (children != nullptr) XFree(children);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

std::string VirtualDisplay::WindowTitle(unsigned long window) {
  char* name = nullptr;
  std::string title;
  if (XFetchName(state_->x, window, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

bool VirtualDisplay::WindowExists(unsigned long window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(state_->x, window, &attributes) != 0;
}

void VirtualDisplay::Focus(unsigned long window) {
  XSetInputFocus(state_->x, window, RevertToPointerRoot, CurrentTime);
  // Waits until the server has handled the request, so keys sent afterwards over xdotool's own
  // connection find the focus set.
  XSync(state_->x, False);
}

void VirtualDisplay::Close(unsigned long window) {
  ::Display* x = state_->x;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the event to the client that created the window.
  XSendEvent(x, window, False, NoEventMask, &event);
  XSync(x, False);
}

std::vector<uint32_t> VirtualDisplay::Grab(unsigned long window, int width, int height) {
  XImage* image = XGetImage(state_->x, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  const auto shift_of = [](unsigned long mask) {
    int shift = 0;
    // A mask of 0xFF00 gives 8. The zero test keeps an empty mask from looping forever.
    while (mask != 0 && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return shift;
  };
  const int red_shift = shift_of(image->red_mask);
  const int green_shift = shift_of(image->green_mask);
  const int blue_shift = shift_of(image->blue_mask);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const auto red = static_cast<uint32_t>((p & image->red_mask) >> red_shift);
      const auto green = static_cast<uint32_t>((p & image->green_mask) >> green_shift);
      const auto blue = static_cast<uint32_t>((p & image->blue_mask) >> blue_shift);
      pixels[static_cast<size_t>(y) * width + x] = (red << 16) | (green << 8) | blue;
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace wavelorn::testing
