#include "platform/terminal/key_reader.h"

#include <curses.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/keyboard.h"

namespace wavelorn::platform {
namespace {

constexpr int kEsc = 27;
constexpr int kFunctionKeysPerLevel = 12;

// xterm's numbering of the 60 function keys: F13-F24 are Shift+F1-F12, then Ctrl,
// Ctrl+Shift and Alt in blocks of twelve.
constexpr std::array<uint8_t, 5> kFunctionKeyLevels = {0, kShiftLeft, kShiftCtrl,
                                                       kShiftCtrl | kShiftLeft, kShiftAlt};

struct ModifiedKeyName {
  const char* name;  // the extended terminfo name without the modifier digit
  TerminalKey key;
  const char* xterm_ctrl_sequence;  // taught to ncurses when the description lacks it
};

constexpr std::array<ModifiedKeyName, 10> kModifiedKeyNames = {{
    {"kHOM", TerminalKey::kHome, "\x1b[1;5H"},
    {"kUP", TerminalKey::kUp, "\x1b[1;5A"},
    {"kPRV", TerminalKey::kPgUp, "\x1b[5;5~"},
    {"kLFT", TerminalKey::kLeft, "\x1b[1;5D"},
    {"kRIT", TerminalKey::kRight, "\x1b[1;5C"},
    {"kEND", TerminalKey::kEnd, "\x1b[1;5F"},
    {"kDN", TerminalKey::kDown, "\x1b[1;5B"},
    {"kNXT", TerminalKey::kPgDn, "\x1b[6;5~"},
    {"kIC", TerminalKey::kIns, nullptr},
    {"kDC", TerminalKey::kDel, nullptr},
}};

// The modifier digit of those names, less one, is a bit set: 1 Shift, 2 Alt, 4 Ctrl.
uint8_t ModifiersOfDigit(int digit) {
  const int bits = digit - 1;
  uint8_t modifiers = 0;
  if (bits & 1) modifiers |= kShiftLeft;
  if (bits & 2) modifiers |= kShiftAlt;
  if (bits & 4) modifiers |= kShiftCtrl;
  return modifiers;
}

// The one character a key code stands for, when its sequence is a single character.
std::optional<char32_t> SingleCharacterOf(int code) {
  char* bound = keybound(code, 0);
  if (bound == nullptr) return std::nullopt;
  std::optional<char32_t> character;
  if (bound[0] != '\0' && bound[1] == '\0') character = static_cast<unsigned char>(bound[0]);
  std::free(bound);  // keybound hands out a copy
  return character;
}

bool IsString(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

}  // namespace

KeyReader::KeyReader() {
  for (int level = 0; level < static_cast<int>(kFunctionKeyLevels.size()); ++level) {
    for (int i = 0; i < kFunctionKeysPerLevel; ++i) {
      Learn(KEY_F(level * kFunctionKeysPerLevel + i + 1), static_cast<TerminalKey>(i),
            kFunctionKeyLevels[level]);
    }
  }
  const struct {
    int code;
    TerminalKey key;
    uint8_t modifiers;
  } kCursesKeys[] = {
      {KEY_HOME, TerminalKey::kHome, 0},
      {KEY_UP, TerminalKey::kUp, 0},
      {KEY_PPAGE, TerminalKey::kPgUp, 0},
      {KEY_LEFT, TerminalKey::kLeft, 0},
      {KEY_B2, TerminalKey::kCentre, 0},
      {KEY_RIGHT, TerminalKey::kRight, 0},
      {KEY_END, TerminalKey::kEnd, 0},
      {KEY_DOWN, TerminalKey::kDown, 0},
      {KEY_NPAGE, TerminalKey::kPgDn, 0},
      {KEY_IC, TerminalKey::kIns, 0},
      {KEY_DC, TerminalKey::kDel, 0},
      {KEY_ENTER, TerminalKey::kEnter, 0},
      {KEY_BACKSPACE, TerminalKey::kBackspace, 0},
      // The keypad's corners, and the names some terminals give Home and End.
      {KEY_A1, TerminalKey::kHome, 0},
      {KEY_A3, TerminalKey::kPgUp, 0},
      {KEY_C1, TerminalKey::kEnd, 0},
      {KEY_C3, TerminalKey::kPgDn, 0},
      {KEY_FIND, TerminalKey::kHome, 0},
      {KEY_SELECT, TerminalKey::kEnd, 0},
      {KEY_BTAB, TerminalKey::kTab, kShiftLeft},
      {KEY_SHOME, TerminalKey::kHome, kShiftLeft},
      {KEY_SR, TerminalKey::kUp, kShiftLeft},
      {KEY_SPREVIOUS, TerminalKey::kPgUp, kShiftLeft},
      {KEY_SLEFT, TerminalKey::kLeft, kShiftLeft},
      {KEY_SRIGHT, TerminalKey::kRight, kShiftLeft},
      {KEY_SEND, TerminalKey::kEnd, kShiftLeft},
      {KEY_SF, TerminalKey::kDown, kShiftLeft},
      {KEY_SNEXT, TerminalKey::kPgDn, kShiftLeft},
      {KEY_SIC, TerminalKey::kIns, kShiftLeft},
      {KEY_SDC, TerminalKey::kDel, kShiftLeft},
  };
  for (const auto& entry : kCursesKeys) Learn(entry.code, entry.key, entry.modifiers);
  LearnModifiedKeys();
}

void KeyReader::Learn(int code, TerminalKey key, uint8_t modifiers) {
  named_.emplace(code, Named{key, modifiers});
}

void KeyReader::LearnModifiedKeys() {
  // ncurses gives the keys a description lists under extended names (kLFT5 for
  // Ctrl+Left, ...) codes of its own, found back through their sequences.
  int spare_code = KEY_MAX + 1;
  for (const ModifiedKeyName& entry : kModifiedKeyNames) {
    for (int digit = 2; digit <= 8; ++digit) {
      const std::string name = entry.name + std::to_string(digit);
      const char* sequence = tigetstr(name.c_str());
      int code = IsString(sequence) ? key_defined(sequence) : 0;
      if (code <= 0 && digit == 5 && entry.xterm_ctrl_sequence != nullptr &&
          key_defined(entry.xterm_ctrl_sequence) == 0) {
        // Descriptions such as "screen" leave out Ctrl+arrows although the terminal
        // (tmux, for one) sends xterm's sequences for them.
        while (char* bound = keybound(spare_code, 0)) {
          std::free(bound);  // keybound hands out a copy
          ++spare_code;
        }
        if (define_key(entry.xterm_ctrl_sequence, spare_code) == OK) code = spare_code++;
      }
      if (code > 0) Learn(code, entry.key, ModifiersOfDigit(digit));
    }
  }
}

bool KeyReader::Next(Raw& raw) {
  if (held_) {
    raw = *held_;
    held_.reset();
    return true;
  }
  wint_t character = 0;
  const int result = wget_wch(stdscr, &character);
  if (result == ERR) return false;
  raw = Raw{result == KEY_CODE_YES, static_cast<int>(character)};
  return true;
}

bool KeyReader::Drain(std::deque<DecodedKey>& keys) {
  bool resized = false;
  Raw raw;
  while (Next(raw)) {
    if (raw.is_function_key) {
      if (raw.value == KEY_RESIZE) {
        resized = true;
      } else if (const auto found = named_.find(raw.value); found != named_.end()) {
        if (auto key = DecodeTerminalKey(found->second.key, found->second.modifiers))
          keys.push_back(std::move(*key));
      } else if (const auto typed = SingleCharacterOf(raw.value)) {
        // A description may name a plain control character as a key ("linux" calls
        // Ctrl+Z the suspend key): it is still the character the user typed.
        if (auto key = DecodeCharacter(*typed, false)) keys.push_back(std::move(*key));
      }
      continue;  // keys the PC has no code for are dropped, as the BIOS would
    }
    if (raw.value == kEsc) {
      // ncurses has already waited its Esc delay: what follows at once came with the Esc.
      Raw next;
      if (Next(next)) {
        std::optional<DecodedKey> alt;
        if (!next.is_function_key) {
          alt = DecodeCharacter(static_cast<char32_t>(next.value), true);
        } else if (const auto found = named_.find(next.value); found != named_.end()) {
          alt = DecodeTerminalKey(found->second.key, found->second.modifiers | kShiftAlt);
        }
        if (alt) {
          keys.push_back(std::move(*alt));
          continue;
        }
        held_ = next;
      }
    }
    if (auto key = DecodeCharacter(static_cast<char32_t>(raw.value), false))
      keys.push_back(std::move(*key));
  }
  return resized;
}

}  // namespace wavelorn::platform
