#pragma once
// What a terminal description says about a terminal: the few capabilities the
// front-end draws with, the key sequences it lists, and its colours. Read once; the
// description is not kept loaded afterwards.

#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/key_codes.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

struct LearnedKey {
  std::string sequence;
  TerminalKey key;
  uint8_t modifiers = 0;
};

struct TerminalCapabilities {
  bool can_place_cursor = false;  // a cursor address capability, and not a hard-copy one
  // Writing the last column moves the cursor on; with no "xenl", writing the bottom-right
  // cell scrolls the screen.
  bool auto_margins = false;
  bool late_wrap = false;
  int colours = -1;            // terminfo "colors"; -1 when absent
  bool direct_colour = false;  // the "RGB" capability: colours are 0xRRGGBB values
  std::string clear_all;
  std::string enter_alternate_screen;  // empty: the terminal has no alternate screen
  std::string leave_alternate_screen;
  std::string hide_cursor;
  std::string show_cursor;
  std::string very_visible_cursor;
  // Set the cursor's style (DECSCUSR "CSI n SP q": 1 blinking block, 3 blinking
  // underline), and back to the terminal's own; empty where the description has none.
  std::string block_cursor;
  std::string underline_cursor;
  std::string reset_cursor_style;
  std::string margins_off;  // "rmam" and "smam", where the terminal has them
  std::string margins_on;
  // Keypad-transmit mode ("smkx", "rmkx"): the keys send the sequences the description
  // lists for them. Without it some terminals (st) send others: Del as "CSI P", which
  // reads as F1.
  std::string keypad_on;
  std::string keypad_off;
  // A description of xterm's family (it lists xterm's meta-mode strings "smm"/"rmm"):
  // the terminal takes xterm's private mode 1036, Alt sends Esc before the key.
  bool xterm_meta_modes = false;
  // Cursor addresses of every cell of the 80x50 screen, row by row, from (0, 0).
  std::vector<std::string> cell_addresses;
  std::vector<LearnedKey> keys;

  const std::string& Address(int row, int column) const {
    return cell_addresses[static_cast<size_t>(row * kScreenColumns + column)];
  }
};

// Empty when no description of that name is installed. `fd` is the terminal.
// `in_tmux`: the terminal is a tmux pane, which takes the cursor-style sequence even
// under a description (such as "screen") that does not list it.
std::optional<TerminalCapabilities> LoadTerminal(const std::string& name, int fd, bool in_tmux);

}  // namespace wavelorn::platform
