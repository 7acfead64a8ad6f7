#include "platform/terminal/terminal_front_end.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/terminal/farewell.h"
#include "platform/terminal/key_sequences.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/terminal/terminal_restore.h"
#include "platform/terminal/tmux_escape_time.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A VGA changes blinking characters every 16 frames of its text mode.
constexpr double kBlinkHalfPeriod_s = 0.27;
// Long enough to tell Esc from the start of a key's sequence on a local or ssh link,
// short enough that Esc feels immediate.
constexpr double kEscDelay_s = 0.025;
// ReadKey presents when the last present is older than this, so the screen follows a
// burst of typing that never lets the program reach WaitForKey.
constexpr double kReadKeyPresentAge_s = 0.015;
// The longest single sleep, so an absurd wait cannot overflow poll()'s timeout.
constexpr double kLongestWait_s = 3600;
// What one ReadKey takes in at most, so a paste cannot hold the program up.
constexpr size_t kMostBytesPerFetch = 1 << 16;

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

void WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // a hung-up terminal takes nothing more
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Raw input: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z reach the program as keys; no signals,
// no flow control, no echo, Enter as CR.
termios RawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// xterm's "meta sends Esc" (private mode 1036): Alt+L arrives as Esc and "l", not as
// "\u00EC". Its setting is saved first and put back on the way out, so a user who had it
// on keeps it.
constexpr const char* kSaveAndSetMetaSendsEsc = "\x1b[?1036s\x1b[?1036h";
constexpr const char* kRestoreMetaSendsEsc = "\x1b[?1036r";

// What takes the terminal into the tracker's screen: the alternate screen where there
// is one, the keypad sending the keys the description lists, Alt sent as Esc.
std::string EnterBytes(const TerminalCapabilities& caps) {
  return caps.enter_alternate_screen + caps.keypad_on +
         (caps.xterm_meta_modes ? kSaveAndSetMetaSendsEsc : "");
}

// What takes the terminal out of the tracker's screen: the terminal's own colours,
// cursor, keypad and Alt mode, and its normal screen again, or a cleared one where there
// is no other.
std::string LeaveBytes(const TerminalCapabilities& caps) {
  return "\x1b[0m" + caps.reset_cursor_style + caps.show_cursor + caps.keypad_off +
         (caps.xterm_meta_modes ? kRestoreMetaSendsEsc : "") +
         (caps.leave_alternate_screen.empty() ? caps.clear_all : caps.leave_alternate_screen);
}

ColourKind ChooseColours(const TerminalOptions& options, const TerminalCapabilities& caps) {
  if (options.colours) return *options.colours;
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm != nullptr && ClaimsTrueColour(colorterm)) return ColourKind::kDirect;
  return ClassifyColours(caps.colours > 0, caps.colours, caps.direct_colour);
}

}  // namespace

struct TerminalFrontEnd::State {
  explicit State(TextScreen& text_screen) : screen(text_screen) {}
  TextScreen& screen;
  TerminalOptions options;
  TerminalCapabilities caps;
  termios original_modes{};
  bool active = false;
  ColourKind colour_kind = ColourKind::kMonochrome;
  bool utf8 = false;
  std::unique_ptr<ScreenPainter> painter;
  std::unique_ptr<KeySequenceDecoder> decoder;
  std::deque<DecodedKey> keys;
  int extra_wake_fd = -1;  // a MIDI keyboard's, say: its input ends a sleep too
  std::string escape_time_note;  // said after the program's last lines, once
  std::optional<SteadyClock::time_point> pending_since;  // an Esc waits to be told apart
  uint8_t shift_flags = 0;
  KeyMode key_mode = KeyMode::kText;
  // A tmux or screen pane: the terminal outside, xterm say, may set the eighth bit for
  // Alt whatever the tracker asks, since its request stops at the multiplexer. Elsewhere
  // Alt comes as Esc (xterm is switched to that), so such a character is a letter typed.
  bool eighth_bit_may_be_alt = false;
  bool input_closed = false;
  bool repaint = true;
  uint64_t presented_change_count = 0;
  bool presented_blink_on = true;
  SteadyClock::time_point started = SteadyClock::now();
  SteadyClock::time_point last_present = started;
  int last_columns = 0;
  int last_rows = 0;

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
  auto state = std::make_unique<State>(screen);
  state->options = options;
  if (tcgetattr(options.output_fd, &state->original_modes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  std::string term = options.term;
  if (term.empty()) {
    const char* variable = std::getenv("TERM");
    term = variable != nullptr ? variable : "";
  }
  if (term.empty()) {
    error = "TERM is not set";
    return nullptr;
  }
  const char* tmux = std::getenv("TMUX");
  const char* screen_session = std::getenv("STY");
  state->eighth_bit_may_be_alt =
      (tmux != nullptr && *tmux != '\0') || (screen_session != nullptr && *screen_session != '\0');
  auto caps = LoadTerminal(term, options.output_fd, tmux != nullptr && *tmux != '\0');
  if (!caps) {
    error = "no terminal description for \"" + term + "\"";
    return nullptr;
  }
  if (!caps->can_place_cursor) {
    error = "TERM=" + term +
            " is a terminal that cannot place its cursor; the tracker needs a full-screen "
            "terminal such as xterm, tmux or the Linux console";
    return nullptr;
  }
  state->caps = std::move(*caps);
  state->escape_time_note = EscapeTimeNote(TmuxEscapeTime_ms());
  state->colour_kind = ChooseColours(options, state->caps);
  state->utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  state->painter = std::make_unique<ScreenPainter>(state->caps, state->colour_kind, state->utf8);
  state->decoder = std::make_unique<KeySequenceDecoder>(state->utf8);
  for (const LearnedKey& key : state->caps.keys)
    state->decoder->Learn(key.sequence, key.key, key.modifiers);

  if (options.restore_on_signals) InstallTerminalRestore(options.output_fd, state->original_modes);
  const termios raw = RawModes(state->original_modes);
  tcsetattr(options.output_fd, TCSADRAIN, &raw);
  if (options.restore_on_signals) ArmTerminalRestore("\x18" + LeaveBytes(state->caps));
  WriteAll(options.output_fd, EnterBytes(state->caps));
  state->active = true;
  return std::unique_ptr<TerminalFrontEnd>(new TerminalFrontEnd(std::move(state)));
}

TerminalFrontEnd::TerminalFrontEnd(std::unique_ptr<State> state) : state_(std::move(state)) {}

TerminalFrontEnd::~TerminalFrontEnd() { Shutdown(); }

void TerminalFrontEnd::Send(const std::string& bytes) {
  if (!bytes.empty()) WriteAll(state_->options.output_fd, bytes);
}

void TerminalFrontEnd::Shutdown(std::string_view extra_line) {
  State& s = *state_;
  if (!s.active) return;
  s.last_columns = terminal_columns();
  s.last_rows = terminal_rows();
  s.active = false;
  Send(LeaveBytes(s.caps));
  tcsetattr(s.options.output_fd, TCSADRAIN, &s.original_modes);

  std::string text = FarewellText(s.screen, s.utf8);
  for (const std::string_view line : {extra_line, std::string_view(s.escape_time_note)}) {
    if (line.empty()) continue;
    text += line;
    if (text.back() != '\n') text += '\n';
  }
  Send(text);
  if (s.options.restore_on_signals) RemoveTerminalRestore();
  s.painter.reset();
  s.decoder.reset();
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
  int columns = 0;
  int rows = 0;
  if (!TerminalSize(s.options.output_fd, columns, rows)) {
    columns = kScreenColumns;
    rows = s.screen.rows();
  }
  const bool blink_on = s.BlinkOn(now);
  const bool blink_changed = s.painter->has_blinking_cells() && blink_on != s.presented_blink_on;
  if (columns != s.last_columns || rows != s.last_rows) {
    // A new size: what the terminal now holds is anyone's guess.
    s.last_columns = columns;
    s.last_rows = rows;
    s.repaint = true;
  }
  if (!s.repaint && !blink_changed && s.screen.change_count() == s.presented_change_count) return;
  if (s.repaint) s.painter->Invalidate();
  Send(s.painter->Paint(s.screen, blink_on, columns, rows));
  s.repaint = false;
  s.presented_change_count = s.screen.change_count();
  s.presented_blink_on = blink_on;
}

void TerminalFrontEnd::FetchKeys() {
  State& s = *state_;
  size_t taken = 0;
  while (!s.input_closed && taken < kMostBytesPerFetch) {
    pollfd input{s.options.input_fd, POLLIN, 0};
    const int ready = poll(&input, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(input.revents & POLLIN)) {
      s.input_closed = (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      break;
    }
    char buffer[4096];
    const ssize_t count = read(s.options.input_fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      s.input_closed = true;
      break;
    }
    taken += static_cast<size_t>(count);
    s.decoder->Feed(std::string_view(buffer, static_cast<size_t>(count)), s.keys);
  }
  if (!s.decoder->pending()) {
    s.pending_since.reset();
    return;
  }
  const auto now = SteadyClock::now();
  if (!s.pending_since) s.pending_since = now;
  if (s.input_closed || SecondsBetween(*s.pending_since, now) >= kEscDelay_s) {
    s.decoder->Flush(s.keys);
    s.pending_since.reset();
  }
}

std::string TerminalFrontEnd::ReadKey() {
  State& s = *state_;
  if (!s.active) return {};
  if (SecondsBetween(s.last_present, SteadyClock::now()) > kReadKeyPresentAge_s) Present();
  if (s.keys.empty()) FetchKeys();
  while (!s.keys.empty()) {
    DecodedKey key = std::move(s.keys.front());
    s.keys.pop_front();
    // Where letters are keys (the note-key screens) and Alt may come with the eighth
    // bit, a letter with that bit set is Alt+letter; elsewhere the accented letter typed.
    if (s.key_mode == KeyMode::kNotes && s.eighth_bit_may_be_alt) {
      if (auto alt = AsEighthBitAlt(key)) key = std::move(*alt);
    }
    if (key.code.empty()) continue;  // a character with no code of its own
    s.shift_flags = key.shift_flags;
    return std::move(key.code);
  }
  return {};
}

void TerminalFrontEnd::SetKeyMode(KeyMode mode) { state_->key_mode = mode; }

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
  const auto now = SteadyClock::now();
  if (s.painter->has_blinking_cells()) wait_s = std::min(wait_s, s.SecondsToBlinkChange(now));
  if (s.pending_since)
    wait_s = std::min(wait_s, std::max(0.0, kEscDelay_s - SecondsBetween(*s.pending_since, now)));
  const int timeout_ms = static_cast<int>(std::ceil(wait_s * 1000));
  // A key, a MIDI note (see AlsoWakeFor), a new window size (seen at the next present)
  // or the timeout ends the sleep. Nothing will come from a closed input: poll() leaves
  // a descriptor of -1 out, and sleeping still keeps the program's loops from spinning.
  pollfd inputs[2] = {{s.input_closed ? -1 : s.options.input_fd, POLLIN, 0},
                      {s.extra_wake_fd, POLLIN, 0}};
  poll(inputs, 2, timeout_ms);
  // A device that went away would otherwise end every sleep at once.
  if (inputs[1].revents & (POLLHUP | POLLERR | POLLNVAL)) s.extra_wake_fd = -1;
}

void TerminalFrontEnd::AlsoWakeFor(int descriptor) { state_->extra_wake_fd = descriptor; }

int TerminalFrontEnd::terminal_columns() const {
  int columns = 0;
  int rows = 0;
  if (!state_->active) return state_->last_columns;
  return TerminalSize(state_->options.output_fd, columns, rows) ? columns : 0;
}

int TerminalFrontEnd::terminal_rows() const {
  int columns = 0;
  int rows = 0;
  if (!state_->active) return state_->last_rows;
  return TerminalSize(state_->options.output_fd, columns, rows) ? rows : 0;
}

ColourKind TerminalFrontEnd::colour_kind() const { return state_->colour_kind; }

}  // namespace wavelorn::platform
