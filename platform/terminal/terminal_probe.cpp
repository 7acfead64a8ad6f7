#include "platform/terminal/terminal_probe.h"

// term.h defines a macro for every capability name; it stays in this one small file.
#include <curses.h>
#include <term.h>

namespace wavelorn::platform {

bool CurrentTerminalHasDirectColour() {
  // RGB may be written as a flag, a number (bits per colour) or a string.
  const char* rgb_string = tigetstr("RGB");
  return tigetflag("RGB") > 0 || tigetnum("RGB") > 0 ||
         (rgb_string != nullptr && rgb_string != reinterpret_cast<const char*>(-1));
}

std::optional<TerminalDescription> ProbeTerminal(const std::string& name, int fd) {
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(name.c_str(), fd, &error) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminalDescription description;
  description.colours = tigetnum("colors");
  description.direct_colour = CurrentTerminalHasDirectColour();
  del_curterm(cur_term);
  set_curterm(previous);
  return description;
}

}  // namespace wavelorn::platform
