#include "platform/window/window_front_end.h"

#include <SDL.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/farewell.h"
#include "platform/text_screen.h"
#include "platform/window/text_frame.h"
#include "platform/window/window_keys.h"

#if defined(__SANITIZE_ADDRESS__)
// The session bus library that SDL's X11 driver opens keeps one block that nothing
// points to; it is the library's, made once, and not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace wavelorn::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// ReadKey presents when the last present is older than this, so the screen follows a
// burst of typing that never lets the program reach WaitForKey.
constexpr double kReadKeyPresentAge_s = 0.015;
constexpr double kLongestWait_s = 3600;
// SDL cannot sleep on a descriptor of ours, so while another input (a MIDI keyboard)
// must wake the wait, the wait is cut into slices this long and the descriptor looked
// at between them: a note is answered within a slice, at a cost of a hundred short
// wake-ups a second, and only while such an input is there.
constexpr double kOtherInputSlice_s = 0.010;

bool DescriptorReady(int descriptor) {
  pollfd ready{descriptor, POLLIN, 0};
  return poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}
// Room left on the desktop for the window's frame and the desktop's panels.
constexpr double kDesktopShare = 0.9;
constexpr const char* kProgramName = "Wavelorn";

int WholeScaleForDesktop() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int across = static_cast<int>(usable.w * kDesktopShare) / kFrameWidth;
  const int down = static_cast<int>(usable.h * kDesktopShare) / kFrameHeight;
  return std::max(1, std::min(across, down));
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// Where the frame sits in a window of w x h pixels: scaled by the largest whole factor
// that fits, centred on black.
struct WindowLayout {
  int scale = 1;
  int left = 0;
  int top = 0;
  SDL_Rect OnSurface(const FrameRect& r) const {
    return {left + r.left * scale, top + r.top * scale, r.width() * scale, r.height() * scale};
  }
};

WindowLayout LayoutIn(int width, int height) {
  WindowLayout layout;
  layout.scale = std::max(1, std::min(width / kFrameWidth, height / kFrameHeight));
  layout.left = std::max(0, (width - kFrameWidth * layout.scale) / 2);
  layout.top = std::max(0, (height - kFrameHeight * layout.scale) / 2);
  return layout;
}

// Whether the surface keeps 32-bit pixels with red, green and blue where 0xAARRGGBB has
// them, so the frame's pixels go in as they are.
bool TakesArgbAsItIs(const SDL_Surface& surface) {
  const SDL_PixelFormat& f = *surface.format;
  return f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000u && f.Gmask == 0x0000FF00u &&
         f.Bmask == 0x000000FFu;
}

void FillSurface(SDL_Surface& surface, uint32_t argb) {
  SDL_FillRect(&surface, nullptr,
               SDL_MapRGB(surface.format, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
}

// Puts the frame's pixels of `r` into the surface, each as a scale x scale block.
void ScaleInto(SDL_Surface& surface, const WindowLayout& layout,
               const std::vector<uint32_t>& pixels, const FrameRect& r) {
  const SDL_Rect target = layout.OnSurface(r);
  if (target.x + target.w > surface.w || target.y + target.h > surface.h) return;  // too small
  if (!TakesArgbAsItIs(surface)) {
    // Any other format: SDL converts and stretches (by a whole factor, so exactly).
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels.data()), kFrameWidth, kFrameHeight, 32,
        kFrameWidth * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (frame == nullptr) return;
    SDL_Rect source{r.left, r.top, r.width(), r.height()};
    SDL_Rect destination = target;
    SDL_BlitScaled(frame, &source, &surface, &destination);
    SDL_FreeSurface(frame);
    return;
  }
  if (SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) != 0) return;
  const int scale = layout.scale;
  for (int y = r.top; y <= r.bottom; ++y) {
    const uint32_t* in = pixels.data() + static_cast<size_t>(y) * kFrameWidth;
    auto* first_line = reinterpret_cast<uint32_t*>(
        static_cast<uint8_t*>(surface.pixels) +
        static_cast<ptrdiff_t>(layout.top + y * scale) * surface.pitch);
    uint32_t* out = first_line + layout.left + r.left * scale;
    for (int x = r.left; x <= r.right; ++x)
      for (int i = 0; i < scale; ++i) *out++ = in[x];
    for (int copy = 1; copy < scale; ++copy) {
      auto* line = reinterpret_cast<uint8_t*>(first_line) + static_cast<ptrdiff_t>(copy) * surface.pitch;
      std::memcpy(reinterpret_cast<uint32_t*>(line) + layout.left + r.left * scale,
                  first_line + layout.left + r.left * scale,
                  static_cast<size_t>(r.width() * scale) * sizeof(uint32_t));
    }
  }
  if (SDL_MUSTLOCK(&surface)) SDL_UnlockSurface(&surface);
}

}  // namespace

struct WindowFrontEnd::State {
  State(TextScreen& text_screen, WindowOptions window_options)
      : screen(text_screen), options(std::move(window_options)) {}
  TextScreen& screen;
  int other_input = -1;  // a descriptor that must also end a wait (AlsoWakeFor), or -1
  WindowOptions options;
  TextFont font_50_rows;
  TextFont font_25_rows;
  SDL_Window* window = nullptr;
  // The window's own pixels, which SDL hands to the window system (X's shared memory):
  // the frame is scaled into it here and only the rectangles that changed go out, so a
  // blinking cursor costs one cell and no 3D rendering.
  SDL_Surface* surface = nullptr;
  bool surface_stale = true;  // the window's size changed: its surface is another
  WindowLayout layout;
  bool active = false;
  std::vector<uint32_t> pixels;
  // Presses wait untranslated: the mode they are read in is the one in force when the
  // program reads them, not when they came.
  std::deque<KeyPress> presses;
  std::deque<DecodedKey> keys;  // translated, from a press that gave several
  KeyMode mode = KeyMode::kText;
  uint8_t shift_flags = 0;

  bool repaint = true;
  uint64_t captured_change_count = UINT64_MAX;
  FrameContents captured;
  FrameContents shown;
  BlinkPhase shown_phase;
  std::string title;
  bool frame_stale = true;  // `pixels` do not hold `shown` yet
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point last_present = started;

  const TextFont& font() const { return screen.rows() == 50 ? font_50_rows : font_25_rows; }
  double Elapsed_s(SteadyClock::time_point now) const {
    return std::chrono::duration<double>(now - started).count();
  }
  // Whether a change of this blink phase changes the picture.
  bool PhaseShows(const BlinkPhase& a, const BlinkPhase& b) const {
    return (captured.blinking_cells && a.characters_shown != b.characters_shown) ||
           (captured.cursor_drawn && a.cursor_shown != b.cursor_shown);
  }
  bool AnythingBlinks() const { return captured.blinking_cells || captured.cursor_drawn; }
};

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(TextScreen& screen, std::string& error,
                                                     WindowOptions options) {
  auto state = std::make_unique<State>(screen, std::move(options));
  auto font_50 = LoadTextFont(50, error, state->options.font_dir);
  auto font_25 = font_50 ? LoadTextFont(25, error, state->options.font_dir) : std::nullopt;
  if (!font_25) {
    error = "no font for the window: " + error + " (Debian's console-setup-linux has them)";
    return nullptr;
  }
  state->font_50_rows = *font_50;
  state->font_25_rows = *font_25;

  // Signals end the program as they do in the terminal; SDL would turn them into the
  // close button's event, which only asks the quit question.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A desktop's display only: SDL would otherwise settle for a window nobody sees.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    std::string drivers;
    if (IsSet("DISPLAY")) drivers = "x11";
    if (IsSet("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
      error = "no display for the window: neither DISPLAY nor WAYLAND_DISPLAY is set";
      return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display for the window: ") + SDL_GetError();
    return nullptr;
  }
  // X11's own shared-memory pixels, not a texture drawn through OpenGL: without a GPU
  // every present through OpenGL cost the whole window.
  if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int scale = WholeScaleForDesktop();
  state->window = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kFrameWidth * scale, kFrameHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (state->window != nullptr) state->surface = SDL_GetWindowSurface(state->window);
  if (state->surface == nullptr) {
    error = std::string("cannot open the window: ") + SDL_GetError();
    if (state->window != nullptr) SDL_DestroyWindow(state->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // Taken again at the first present, which also blacks out what the frame leaves free.
  state->surface_stale = true;
  SDL_SetWindowMinimumSize(state->window, kFrameWidth, kFrameHeight);
  // Text mode to start with, as the main menu reads it; note mode stops text input, so
  // that no input method can take the note keys.
  SDL_StartTextInput();
  state->active = true;
  return std::unique_ptr<WindowFrontEnd>(new WindowFrontEnd(std::move(state)));
}

WindowFrontEnd::WindowFrontEnd(std::unique_ptr<State> state) : state_(std::move(state)) {}

WindowFrontEnd::~WindowFrontEnd() { Shutdown(); }

void WindowFrontEnd::Shutdown(std::string_view extra_line) {
  State& s = *state_;
  if (!s.active) return;
  s.active = false;
  SDL_DestroyWindow(s.window);  // and its surface
  // The video subsystem stays up until the process ends: quitting it drops the session
  // bus connection without freeing it and unloads the X libraries SDL opened, which
  // leaves their memory unaccounted for. The window is gone either way.
  std::string farewell = FarewellText(s.screen, LocaleIsUtf8());
  if (!extra_line.empty()) {
    farewell += extra_line;
    farewell += '\n';
  }
  size_t written = 0;
  while (written < farewell.size()) {
    const ssize_t n = write(1, farewell.data() + written, farewell.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

bool WindowFrontEnd::OffersTextMode(int rows) { return rows == 25 || rows == 50; }

void WindowFrontEnd::Present() {
  State& s = *state_;
  if (!s.active) return;
  const auto now = SteadyClock::now();
  s.last_present = now;
  const bool screen_changed = s.screen.change_count() != s.captured_change_count;
  if (screen_changed) {
    s.captured = CaptureFrame(s.screen, s.font().height);
    s.captured_change_count = s.screen.change_count();
    if (s.options.song_name) {
      // The name as the screen shows it: code page 437.
      const std::string name = Cp437TextToUtf8(s.options.song_name());
      std::string title = name.empty() ? kProgramName : std::string(kProgramName) + " - " + name;
      if (title != s.title) {
        SDL_SetWindowTitle(s.window, title.c_str());
        s.title = std::move(title);
      }
    }
  }
  const BlinkPhase phase = BlinkPhaseAt(s.Elapsed_s(now));
  const bool picture_changed = !(s.captured == s.shown) || s.PhaseShows(phase, s.shown_phase);
  if (!picture_changed && !s.repaint && !s.surface_stale) return;
  FrameRect changed;
  if (picture_changed || s.frame_stale) {
    if (s.frame_stale) {
      DrawTextFrame(s.captured, s.font(), phase, s.pixels);
      changed = kWholeFrame;
    } else {
      changed = UpdateTextFrame(s.shown, s.shown_phase, s.captured, phase, s.font(), s.pixels);
    }
    s.shown = s.captured;
    s.shown_phase = phase;
    s.frame_stale = false;
  }
  bool whole_window = s.repaint;
  if (s.surface_stale) {
    s.surface = SDL_GetWindowSurface(s.window);
    if (s.surface == nullptr) return;  // tried again at the next present
    s.surface_stale = false;
    s.layout = LayoutIn(s.surface->w, s.surface->h);
    FillSurface(*s.surface, 0xFF000000u);
    changed = kWholeFrame;
    whole_window = true;
  }
  if (!changed.empty()) ScaleInto(*s.surface, s.layout, s.pixels, changed);
  if (whole_window) {
    SDL_UpdateWindowSurface(s.window);
  } else if (!changed.empty()) {
    const SDL_Rect rect = s.layout.OnSurface(changed);
    SDL_UpdateWindowSurfaceRects(s.window, &rect, 1);
  }
  s.repaint = false;
}

void WindowFrontEnd::HandleEvents(bool wait, double max_wait_s) {
  State& s = *state_;
  SDL_Event event;
  bool have = false;
  if (wait) {
    const int timeout_ms = static_cast<int>(std::ceil(max_wait_s * 1000));
    have = SDL_WaitEventTimeout(&event, std::max(timeout_ms, 0)) == 1;
  } else {
    have = SDL_PollEvent(&event) == 1;
  }
  // SDL sends the text a key typed right after the key, from the same event of the
  // window system, so both come in the same call; text after anything else comes from an
  // input method on its own.
  bool after_press = false;
  while (have) {
    const bool text_belongs_to_press = after_press;
    after_press = false;
    switch (event.type) {
      case SDL_KEYDOWN: {
        const auto& sym = event.key.keysym;
        if (IsFullScreenKey(sym.scancode, sym.mod)) {
          if (!event.key.repeat) {
            const bool full = SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(s.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            s.surface_stale = true;
          }
        } else {
          s.presses.push_back(
              KeyPress{sym.scancode, sym.mod, sym.sym, {}, s.mode == KeyMode::kText});
          after_press = true;
        }
        break;
      }
      case SDL_TEXTINPUT:
        if (text_belongs_to_press) {
          s.presses.back().text += event.text.text;
          after_press = true;
        } else {
          s.presses.push_back(KeyPress{SDL_SCANCODE_UNKNOWN,
                                       static_cast<uint16_t>(SDL_GetModState()), 0, event.text.text,
                                       true});
        }
        break;
      case SDL_QUIT:
        // The close button: the quit key, so the program asks before it ends.
        s.presses.push_back(KeyPress{SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_q, {}, false});
        break;
      case SDL_WINDOWEVENT:
        // A new size needs the window's new surface; uncovered, it shows its pixels again.
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) s.surface_stale = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED)
          s.repaint = true;
        break;
      default:
        break;
    }
    have = SDL_PollEvent(&event) == 1;
  }
}

std::string WindowFrontEnd::ReadKey() {
  State& s = *state_;
  if (!s.active) return {};
  if (std::chrono::duration<double>(SteadyClock::now() - s.last_present).count() >
      kReadKeyPresentAge_s)
    Present();
  if (s.keys.empty() && s.presses.empty()) HandleEvents(false, 0);
  if (s.repaint || s.surface_stale) Present();
  while (s.keys.empty() && !s.presses.empty()) {
    for (DecodedKey& key : TranslateKeyPress(s.presses.front(), s.mode))
      s.keys.push_back(std::move(key));
    s.presses.pop_front();
  }
  if (s.keys.empty()) return {};
  DecodedKey key = std::move(s.keys.front());
  s.keys.pop_front();
  s.shift_flags = key.shift_flags;
  return std::move(key.code);
}

uint8_t WindowFrontEnd::ShiftFlags() { return state_->shift_flags; }

void WindowFrontEnd::SetKeyMode(KeyMode mode) {
  State& s = *state_;
  if (mode == s.mode) return;
  s.mode = mode;
  if (!s.active) return;
  if (mode == KeyMode::kText) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void WindowFrontEnd::WaitForKey(double max_wait_s) {
  State& s = *state_;
  double wait_s = std::clamp(max_wait_s, 0.0, kLongestWait_s);
  if (!s.active) {
    SDL_Delay(static_cast<uint32_t>(std::ceil(wait_s * 1000)));
    return;
  }
  Present();
  if (s.keys.empty() && s.presses.empty()) HandleEvents(false, 0);
  if (!s.keys.empty() || !s.presses.empty()) return;
  if (s.repaint || s.surface_stale) Present();
  if (s.AnythingBlinks())
    wait_s = std::min(wait_s, SecondsToNextBlinkChange(s.Elapsed_s(SteadyClock::now())));
  if (s.other_input < 0) {
    HandleEvents(true, wait_s);
  } else {
    const auto until = SteadyClock::now() + std::chrono::duration<double>(wait_s);
    while (!DescriptorReady(s.other_input)) {
      const double left_s = std::chrono::duration<double>(until - SteadyClock::now()).count();
      if (left_s <= 0) break;
      HandleEvents(true, std::min(left_s, kOtherInputSlice_s));
      if (!s.keys.empty() || !s.presses.empty() || s.repaint || s.surface_stale) break;
    }
  }
  if (s.repaint || s.surface_stale) Present();
}

void WindowFrontEnd::AlsoWakeFor(int descriptor) { state_->other_input = descriptor; }

}  // namespace wavelorn::platform
