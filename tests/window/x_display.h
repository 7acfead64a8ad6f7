#pragma once
// A private X server (Xvfb) for a test, the program running on it, and what a user does
// there: keys through xdotool, the window's close button, a look at the window's pixels.
// Every wait is bounded, so a server or a program that fails to come up fails the test
// instead of hanging it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wavelorn::testing {

using Seconds = std::chrono::duration<double>;

// A child process, ended by its id when the test is done with it.
class Child {
 public:
  // Starts `argv` with `environment` added to the test's, in `directory` (empty: the
  // test's), its standard output into `stdout_path` (empty: the test's).
  static std::optional<Child> Start(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& environment,
                                    const std::string& directory = {},
                                    const std::string& stdout_path = {},
                                    std::vector<std::pair<int, int>> inherited_fds = {});
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept;
  ~Child() { End(); }
  // The exit status once it has ended within `timeout`; empty while it still runs.
  std::optional<int> WaitForExit(Seconds timeout);
  bool running();

 private:
  explicit Child(pid_t pid) : pid_(pid) {}
  void End();
  pid_t pid_ = -1;
};

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  // Starts Xvfb with one 800x600 screen of 24-bit colour and connects to it.
  bool Start(std::string& error);
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }
  // Runs an X tool (xdotool, setxkbmap) on this display and waits for it; true when it
  // ran and succeeded.
  bool RunTool(const std::vector<std::string>& argv);

  // The top-level window whose title starts with `title`, once it is mapped.
  std::optional<unsigned long> FindWindow(const std::string& title, Seconds timeout);
  std::string WindowTitle(unsigned long window);
  // Gives the window the keyboard focus, as a click on it would.
  void Focus(unsigned long window);
  // What the window manager sends when the user clicks the close button.
  void Close(unsigned long window);
  // The window's pixels as 0xRRGGBB, row by row; empty if it cannot be read.
  std::vector<uint32_t> Grab(unsigned long window, int width, int height);
  bool WindowExists(unsigned long window);

 private:
  bool StartServer(const std::string& name, std::string& error);
  struct State;
  std::unique_ptr<State> state_;
  std::optional<Child> server_;
  std::string name_;
};

}  // namespace wavelorn::testing
