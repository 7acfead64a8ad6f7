#pragma once
// The program's screen and keyboard on a real terminal. Shows page 0 of the text screen
// it is given and delivers keys as a PC keyboard would. The terminal description
// (terminfo) says how to place the cursor and switch screens; colours, cursor shapes and
// keys are sent and read in their common forms, so that a description that lists too
// little (no 24-bit colour, no Home key) costs nothing.
//
//   std::string error;
//   auto terminal = TerminalFrontEnd::Open(screen, error);
//   if (!terminal) { report error; end }
//   platform.display = terminal.get();
//   platform.keyboard = terminal.get();
//   ... run the program ...
//   terminal->Shutdown();  // or Shutdown(a line to print after the program's last lines)
//
// The terminal goes back to its normal state on Shutdown, on destruction, on exit() and
// on the signals that end the process (see terminal_restore.h).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/terminal/colour_match.h"

namespace wavelorn::platform {

class TextScreen;

struct TerminalOptions {
  int input_fd = 0;
  int output_fd = 1;
  // The terminal description to use. Empty: $TERM.
  std::string term;
  // The colours to send. Empty: 24-bit colour when $COLORTERM says the terminal takes it
  // ("truecolor", "24bit"), else what the description offers.
  std::optional<ColourKind> colours;
  // Restoring on signals is process-wide; only one front-end at a time may ask for it.
  bool restore_on_signals = true;
};

class TerminalFrontEnd final : public Display, public Keyboard {
 public:
  // Empty, with `error` saying why, when there is no terminal to run on (not a terminal,
  // no description for $TERM, a terminal that cannot place its cursor).
  static std::unique_ptr<TerminalFrontEnd> Open(TextScreen& screen, std::string& error,
                                                const TerminalOptions& options = {});
  ~TerminalFrontEnd() override;
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  // 25 rows always; 50 when the terminal has at least 80 columns and 50 rows now.
  bool OffersTextMode(int rows) override;
  // Draws what changed since the last present.
  void Present() override;

  std::string ReadKey() override;
  uint8_t ShiftFlags() override;
  // In a tmux or screen pane, in the note-key mode, a letter sent with its eighth bit set
  // is read as Alt with that letter (xterm's Alt without the Esc mode, passed on by the
  // multiplexer); in the text mode, and outside a multiplexer, where Alt comes as Esc,
  // it is the accented letter it also is.
  void SetKeyMode(KeyMode mode) override;
  // Presents, then sleeps until a key arrives, max_wait_s passes, or a blinking
  // character is due to change.
  void WaitForKey(double max_wait_s) override;
  void AlsoWakeFor(int descriptor) override;

  // Gives the terminal back: the normal screen again, or on a terminal without an
  // alternate screen a cleared one. When the program ended on the 25-row screen, the
  // lines it printed there are printed again on the restored terminal, in its own
  // colours, and `extra_line` (one or more lines), if not empty, after them, then, in a
  // tmux pane whose escape-time swallows Esc, how to shorten it; so that the shell's
  // prompt comes right below. Only the first call does anything.
  void Shutdown(std::string_view extra_line = {});

  // The terminal's size as it stands (as it stood at Shutdown, after it).
  int terminal_columns() const;
  int terminal_rows() const;
  ColourKind colour_kind() const;

 private:
  struct State;
  explicit TerminalFrontEnd(std::unique_ptr<State> state);
  void FetchKeys();
  void Send(const std::string& bytes);
  std::unique_ptr<State> state_;
};

}  // namespace wavelorn::platform
