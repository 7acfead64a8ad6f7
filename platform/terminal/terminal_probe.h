#pragma once
// Looks a terminal description up without starting a screen on it.

#include <optional>
#include <string>

namespace wavelorn::platform {

struct TerminalDescription {
  int colours = 0;             // terminfo "colors"; -1 when absent
  bool direct_colour = false;  // the "RGB" capability: colours are 0xRRGGBB values
};

// Empty when no description of that name is installed. `fd` is the terminal.
std::optional<TerminalDescription> ProbeTerminal(const std::string& name, int fd);

// Whether the description ncurses has loaded declares direct colour.
bool CurrentTerminalHasDirectColour();

}  // namespace wavelorn::platform
