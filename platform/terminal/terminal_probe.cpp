/*
 * Loads one terminfo description, copies what the front-end needs into a TerminalCapabilities and
 * unloads it again. LoadTerminal makes the description current through curses' global cur_term,
 * and String, HasDirectColour and LearnKeys query that global, so they work only between its
 * setupterm and del_curterm calls. Strings pass through WithoutPadding into std::string, so
 * nothing in the result points into the freed description. The terminal that was current before is
 * put back on success and on failure.
 */
#include "platform/terminal/terminal_probe.h"

// term.h defines a macro for every capability name; it stays in this one small file.
#include <curses.h>
#include <term.h>

#include <array>

#include "platform/keyboard.h"
#include "platform/terminal/terminal_restore.h"

namespace wavelorn::platform {
namespace {

// The DOS cursor blinks; DECSCUSR's blinking block and blinking underline.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// tigetstr returns null for an absent capability and the pointer value -1 for a name that is not a
// string capability; both become an empty string, which callers here take as missing.
std::string String(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

bool HasDirectColour() {
  // RGB may be written as a flag, a number (bits per colour) or a string.
  const char* rgb_string = tigetstr("RGB");
  return tigetflag("RGB") > 0 || tigetnum("RGB") > 0 ||
         (rgb_string != nullptr && rgb_string != reinterpret_cast<const char*>(-1));
}

struct KeyName {
  const char* name;
  TerminalKey key;
  uint8_t modifiers;
};

constexpr std::array<KeyName, 20> kKeyNames = {{
    {"khome", TerminalKey::kHome, 0},        {"kend", TerminalKey::kEnd, 0},
    {"kcuu1", TerminalKey::kUp, 0},          {"kcud1", TerminalKey::kDown, 0},
    {"kcub1", TerminalKey::kLeft, 0},        {"kcuf1", TerminalKey::kRight, 0},
    {"kpp", TerminalKey::kPgUp, 0},          {"knp", TerminalKey::kPgDn, 0},
    {"kich1", TerminalKey::kIns, 0},         {"kdch1", TerminalKey::kDel, 0},
    {"kcbt", TerminalKey::kTab, kShiftLeft}, {"kb2", TerminalKey::kCentre, 0},
    {"ka1", TerminalKey::kHome, 0},          {"ka3", TerminalKey::kPgUp, 0},
    {"kc1", TerminalKey::kEnd, 0},           {"kc3", TerminalKey::kPgDn, 0},
    {"kfnd", TerminalKey::kHome, 0},         {"kslt", TerminalKey::kEnd, 0},
    {"kent", TerminalKey::kEnter, 0},        {"kbs", TerminalKey::kBackspace, 0},
}};

// xterm's numbering of the function keys: F13-F24 are Shift+F1-F12, then Ctrl,
// Ctrl+Shift and Alt in blocks of twelve.
constexpr std::array<uint8_t, 5> kFunctionKeyLevels = {0, kShiftLeft, kShiftCtrl,
                                                       kShiftCtrl | kShiftLeft, kShiftAlt};

void LearnKeys(TerminalCapabilities& caps) {
  for (const KeyName& entry : kKeyNames) {
    std::string sequence = String(entry.name);
    if (!sequence.empty()) caps.keys.push_back({std::move(sequence), entry.key, entry.modifiers});
  }
  for (size_t level = 0; level < kFunctionKeyLevels.size(); ++level) {
    for (int i = 0; i < 12; ++i) {
      // Names run from kf1 to kf60: kf13 is level 1, i 0 (1 * 12 + 0 + 1), so it is stored as the
      // first function key with Shift. The cast below uses i as the key, so TerminalKey must keep
      // the twelve function keys at values 0 to 11, in order.
      const std::string name = "kf" + std::to_string(static_cast<int>(level) * 12 + i + 1);
      std::string sequence = String(name.c_str());
      if (!sequence.empty())
        caps.keys.push_back(
            {std::move(sequence), static_cast<TerminalKey>(i), kFunctionKeyLevels[level]});
    }
  }
}

}  // namespace

std::optional<TerminalCapabilities> LoadTerminal(const std::string& name, int fd, bool in_tmux) {
  TERMINAL* const previous = cur_term;
  int error = 0;
  // With a non-null error pointer setupterm returns on failure; given null it would print a
  // message and end the process.
  if (setupterm(name.c_str(), fd, &error) != OK) {
    set_curterm(previous);
    return std::nullopt;
  }
  TerminalCapabilities caps;
  const char* address = tigetstr("cup");
  caps.can_place_cursor =
      address != nullptr && address != reinterpret_cast<const char*>(-1) && tigetflag("hc") <= 0;
  caps.auto_margins = tigetflag("am") > 0;
  caps.late_wrap = tigetflag("xenl") > 0;
  caps.colours = tigetnum("colors");
  caps.direct_colour = HasDirectColour();
  caps.clear_all = String("clear");
  caps.enter_alternate_screen = String("smcup");
  caps.leave_alternate_screen = String("rmcup");
  caps.hide_cursor = String("civis");
  caps.show_cursor = String("cnorm");
  caps.very_visible_cursor = String("cvvis");
  caps.margins_off = String("rmam");
  caps.margins_on = String("smam");
  caps.keypad_on = String("smkx");
  caps.keypad_off = String("rmkx");
  caps.xterm_meta_modes = !String("smm").empty() && !String("rmm").empty();
  const char* style = tigetstr("Ss");
  const bool has_style = style != nullptr && style != reinterpret_cast<const char*>(-1);
  // The description's own style strings win; the fixed sequences serve only a tmux pane whose
  // description has none. Otherwise all three stay empty.
  if (has_style) {
    caps.block_cursor = WithoutPadding(tiparm(style, kBlinkingBlock));
    caps.underline_cursor = WithoutPadding(tiparm(style, kBlinkingUnderline));
    caps.reset_cursor_style = String("Se");
  } else if (in_tmux) {
    caps.block_cursor = "\x1b[1 q";
    caps.underline_cursor = "\x1b[3 q";
    caps.reset_cursor_style = "\x1b[0 q";
  }
  if (caps.can_place_cursor) {
    caps.cell_addresses.reserve(kScreenColumns * kMaxScreenRows);
    // Address() looks a cell up at row * 80 + column, so rows must be the outer loop: row 2,
    // column 5 is entry 165. tiparm may reuse its result buffer, so each address is copied before
    // the next call.
    for (int row = 0; row < kMaxScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column)
        caps.cell_addresses.push_back(WithoutPadding(tiparm(address, row, column)));
  }
  LearnKeys(caps);
  del_curterm(cur_term);
  set_curterm(previous);
  return caps;
}

}  // namespace wavelorn::platform
