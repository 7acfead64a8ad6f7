#pragma once
// The program's screen and keyboard in a window of its own, through SDL2: page 0 of the
// text screen drawn as the VGA drew it, keys read as the PC keyboard delivered them:
// note keys by their place on the keyboard, text as the desktop's layout types it
// (window_keys.h).
//
//   std::string error;
//   auto window = WindowFrontEnd::Open(screen, error, {.song_name = ...});
//   if (!window) { report error; use the terminal }
//   platform.display = window.get();
//   platform.keyboard = window.get();
//   ... run the program ...
//   window->Shutdown();
//
// The window is 640x400 pixels scaled by a whole factor that fits the desktop; Alt+Enter
// switches to full screen and back. It is redrawn only when page 0, the cursor, the
// palette or a blink phase that shows changes, and then only in the cells that changed.
// Its close button types Ctrl-Q, the quit key, so closing the window asks the program's
// quit question like the key does; nothing but the program itself ends the program.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/window/vga_font.h"

namespace wavelorn::platform {

class TextScreen;

struct WindowOptions {
  // The song file's name, for the window's title; called when the screen changes.
  std::function<std::string()> song_name;
  std::string font_dir = kConsoleFontDir;
};

class WindowFrontEnd final : public Display, public Keyboard {
 public:
  // Empty, with `error` saying why, when there is no display or no font.
  static std::unique_ptr<WindowFrontEnd> Open(TextScreen& screen, std::string& error,
                                              WindowOptions options = {});
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  // Both text modes of the VGA.
  bool OffersTextMode(int rows) override;
  void Present() override;

  std::string ReadKey() override;
  // The flags that went with the key last read: its real Shift, Ctrl, Alt and lock state.
  uint8_t ShiftFlags() override;
  // Text mode turns SDL's text input on, note mode off (see window_keys.h).
  void SetKeyMode(KeyMode mode) override;
  // Presents, then sleeps until an event arrives, max_wait_s passes, a blink phase that
  // shows is due to change, or the descriptor given to AlsoWakeFor is ready.
  void WaitForKey(double max_wait_s) override;
  void AlsoWakeFor(int descriptor) override;

  // Closes the window. When the program ended on the 25-row screen (its farewell), those
  // lines are printed on standard output, and `extra_line`, if not empty, after them.
  // Only the first call does anything.
  void Shutdown(std::string_view extra_line = {});

 private:
  struct State;
  explicit WindowFrontEnd(std::unique_ptr<State> state);
  void HandleEvents(bool wait, double max_wait_s);
  std::unique_ptr<State> state_;
};

}  // namespace wavelorn::platform
