#include "platform/terminal/terminal_front_end.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/terminal/farewell.h"
#include "platform/terminal/key_reader.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A VGA changes blinking characters every 16 frames of its text mode.
constexpr double kBlinkHalfPeriod_s = 0.27;
// Long enough to tell Esc from the start of a key's sequence on a local or ssh link,
// short enough that Esc feels immediate.
constexpr int kEscDelay_ms = 25;
// ReadKey presents when the last present is older than this, so the screen follows a
// burst of typing that never lets the program reach WaitForKey.
constexpr double kReadKeyPresentAge_s = 0.015;
// The longest single sleep, so an absurd wait cannot overflow poll()'s timeout.
constexpr double kLongestWait_s = 3600;

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool TerminalSize(int fd, int& columns, int& rows) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

// A stream of its own on the terminal, for ncurses to read or write; closing it leaves
// the caller's descriptor open.
FILE* OpenStream(int fd, const char* mode) {
  const int own_fd = dup(fd);
  if (own_fd < 0) return nullptr;
  FILE* stream = fdopen(own_fd, mode);
  if (stream == nullptr) close(own_fd);
  return stream;
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// What ends full-screen mode, for the signal handlers, which cannot ask ncurses. CAN
// first: it abandons an escape sequence the handler may have cut in two.
std::string ResetBytes() {
  return "\x18" + Capability("sgr0") + Capability("op") + Capability("cnorm") + Capability("rmkx") +
         Capability("rmcup");
}

// $TERM, or its direct-colour variant when the terminal claims 24-bit colour that its
// description does not have.
std::string ChooseTerm(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return {};
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm == nullptr || !ClaimsTrueColour(colorterm)) return term;
  const auto own = ProbeTerminal(term, fd);
  if (own && own->direct_colour) return term;
  for (const std::string& variant : DirectColourVariants(term)) {
    const auto description = ProbeTerminal(variant, fd);
    if (description && description->direct_colour) return variant;
  }
  return term;
}

}  // namespace

struct TerminalFrontEnd::State {
  explicit State(TextScreen& text_screen) : screen(text_screen) {}
  TextScreen& screen;
  TerminalOptions options;
  FILE* input = nullptr;
  FILE* output = nullptr;
  SCREEN* terminal = nullptr;
  bool active = false;
  ColourKind colour_kind = ColourKind::kMonochrome;
  bool utf8 = false;
  std::unique_ptr<ScreenPainter> painter;
  std::unique_ptr<KeyReader> reader;
  std::deque<DecodedKey> keys;
  int extra_wake_fd = -1;  // a MIDI keyboard's, say: its input ends a sleep too
  uint8_t shift_flags = 0;
  bool input_closed = false;
  bool repaint = true;
  uint64_t presented_change_count = 0;
  bool presented_blink_on = true;
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point last_present = started;
  int columns_at_end = 0;
  int rows_at_end = 0;

  bool BlinkOn(SteadyClock::time_point now) const {
    return static_cast<int64_t>(SecondsBetween(started, now) / kBlinkHalfPeriod_s) % 2 == 0;
  }
  double SecondsToBlinkChange(SteadyClock::time_point now) const {
    const double elapsed_s = SecondsBetween(started, now);
    return (std::floor(elapsed_s / kBlinkHalfPeriod_s) + 1) * kBlinkHalfPeriod_s - elapsed_s;
  }
};

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::Open(TextScreen& screen, std::string& error,
                                                         const TerminalOptions& options) {
  // Only the character type: number formatting stays as the program expects it.
  std::setlocale(LC_CTYPE, "");
  if (!isatty(options.input_fd) || !isatty(options.output_fd)) {
    error = "the screen and keyboard must be a terminal";
    return nullptr;
  }
  termios original_modes{};
  if (tcgetattr(options.output_fd, &original_modes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  const std::string term = options.term.empty() ? ChooseTerm(options.output_fd) : options.term;
  if (term.empty()) {
    error = "TERM is not set";
    return nullptr;
  }

  auto state = std::make_unique<State>(screen);
  state->options = options;
  state->input = OpenStream(options.input_fd, "r");
  state->output = OpenStream(options.output_fd, "w");
  if (state->input == nullptr || state->output == nullptr) {
    error = std::string("cannot open the terminal: ") + std::strerror(errno);
    if (state->input != nullptr) std::fclose(state->input);
    if (state->output != nullptr) std::fclose(state->output);
    return nullptr;
  }
  if (options.restore_on_signals) InstallTerminalRestore(options.output_fd, original_modes);
  state->terminal = newterm(term.c_str(), state->output, state->input);
  if (state->terminal == nullptr) {
    if (options.restore_on_signals) RemoveTerminalRestore();
    std::fclose(state->input);
    std::fclose(state->output);
    error = "no terminal description for \"" + term + "\"";
    return nullptr;
  }
  set_term(state->terminal);
  // Raw: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z reach the program as keys; no signals, no
  // flow control.
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // ncurses would cut an update short while keys wait, which hides a typing burst.
  typeahead(-1);
  set_escdelay(kEscDelay_ms);
  if (has_colors()) start_color();

  state->colour_kind = ClassifyColours(has_colors(), COLORS, CurrentTerminalHasDirectColour());
  state->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  state->painter = std::make_unique<ScreenPainter>(state->colour_kind, state->utf8);
  state->reader = std::make_unique<KeyReader>();
  if (options.restore_on_signals) ArmTerminalRestore(ResetBytes());
  state->active = true;
  return std::unique_ptr<TerminalFrontEnd>(new TerminalFrontEnd(std::move(state)));
}

TerminalFrontEnd::TerminalFrontEnd(std::unique_ptr<State> state) : state_(std::move(state)) {}

TerminalFrontEnd::~TerminalFrontEnd() { Shutdown(); }

void TerminalFrontEnd::Shutdown(std::string_view extra_line) {
  State& s = *state_;
  if (!s.active) return;
  s.columns_at_end = terminal_columns();
  s.rows_at_end = terminal_rows();
  s.active = false;
  keypad(stdscr, FALSE);
  endwin();

  std::string text = FarewellText(s.screen, s.colour_kind, s.utf8);
  if (!extra_line.empty()) {
    text += extra_line;
    text += '\n';
  }
  const char* bytes = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = write(s.options.output_fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    bytes += written;
    left -= static_cast<size_t>(written);
  }

  if (s.options.restore_on_signals) RemoveTerminalRestore();
  s.reader.reset();
  s.painter.reset();
  delscreen(s.terminal);
  s.terminal = nullptr;
  std::fclose(s.input);
  std::fclose(s.output);
}

bool TerminalFrontEnd::OffersTextMode(int rows) {
  if (rows == 25) return true;
  return rows == 50 && terminal_columns() >= kScreenColumns && terminal_rows() >= 50;
}

void TerminalFrontEnd::Present() {
  State& s = *state_;
  if (!s.active) return;
  const auto now = SteadyClock::now();
  s.last_present = now;
  const bool blink_on = s.BlinkOn(now);
  const bool blink_changed = s.painter->has_blinking_cells() && blink_on != s.presented_blink_on;
  if (!s.repaint && !blink_changed && s.screen.change_count() == s.presented_change_count) return;
  if (s.repaint) s.painter->Invalidate();
  s.painter->Paint(s.screen, blink_on);
  s.repaint = false;
  s.presented_change_count = s.screen.change_count();
  s.presented_blink_on = blink_on;
}

void TerminalFrontEnd::FetchKeys() {
  State& s = *state_;
  if (s.reader->Drain(s.keys)) {
    // ncurses has taken the new size; what the terminal now holds is anyone's guess.
    s.repaint = true;
    Present();
  }
}

std::string TerminalFrontEnd::ReadKey() {
  State& s = *state_;
  if (!s.active) return {};
  if (SecondsBetween(s.last_present, SteadyClock::now()) > kReadKeyPresentAge_s) Present();
  if (s.keys.empty()) FetchKeys();
  if (s.keys.empty()) return {};
  DecodedKey key = std::move(s.keys.front());
  s.keys.pop_front();
  s.shift_flags = key.shift_flags;
  return std::move(key.code);
}

uint8_t TerminalFrontEnd::ShiftFlags() { return state_->shift_flags; }

void TerminalFrontEnd::WaitForKey(double max_wait_s) {
  State& s = *state_;
  double wait_s = std::clamp(max_wait_s, 0.0, kLongestWait_s);
  if (!s.active) {
    poll(nullptr, 0, static_cast<int>(std::ceil(wait_s * 1000)));
    return;
  }
  Present();
  if (s.keys.empty()) FetchKeys();
  if (!s.keys.empty()) return;
  if (s.painter->has_blinking_cells())
    wait_s = std::min(wait_s, s.SecondsToBlinkChange(SteadyClock::now()));
  const int timeout_ms = static_cast<int>(std::ceil(wait_s * 1000));
  // Nothing will come from a closed input; sleeping still keeps the loops from spinning.
  // A descriptor of -1 is left out by poll().
  pollfd inputs[2] = {{s.input_closed ? -1 : s.options.input_fd, POLLIN, 0},
                      {s.extra_wake_fd, POLLIN, 0}};
  // A signal (a new window size, say) ends the sleep early; the loop simply comes back.
  const pollfd& input = inputs[0];
  if (poll(inputs, 2, timeout_ms) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
      !(input.revents & POLLIN)) {
    s.input_closed = true;
  }
  // A device that went away would otherwise end every sleep at once.
  if (inputs[1].revents & (POLLHUP | POLLERR | POLLNVAL)) s.extra_wake_fd = -1;
}

void TerminalFrontEnd::AlsoWakeFor(int descriptor) { state_->extra_wake_fd = descriptor; }

int TerminalFrontEnd::terminal_columns() const {
  int columns = 0;
  int rows = 0;
  if (!state_->active) return state_->columns_at_end;
  return TerminalSize(state_->options.output_fd, columns, rows) ? columns : COLS;
}

int TerminalFrontEnd::terminal_rows() const {
  int columns = 0;
  int rows = 0;
  if (!state_->active) return state_->rows_at_end;
  return TerminalSize(state_->options.output_fd, columns, rows) ? rows : LINES;
}

ColourKind TerminalFrontEnd::colour_kind() const { return state_->colour_kind; }

}  // namespace wavelorn::platform
