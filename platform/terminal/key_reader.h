#pragma once
// Reads keys from the current ncurses screen and turns them into the program's codes.
// ncurses decodes the terminal's sequences from its terminal description; this adds
// the one thing terminfo cannot describe, Alt sent as Esc before the key.

#include <deque>
#include <optional>
#include <unordered_map>

#include "platform/terminal/key_codes.h"

namespace wavelorn::platform {

class KeyReader {
 public:
  // Learns the key codes of the terminal description of the current screen.
  KeyReader();

  // Moves every key that has arrived onto the end of `keys`, without waiting beyond the
  // short time ncurses takes to tell a lone Esc from the start of a sequence. Returns
  // whether the terminal changed size meanwhile.
  bool Drain(std::deque<DecodedKey>& keys);

 private:
  struct Raw {
    bool is_function_key = false;  // an ncurses KEY_ code rather than a character
    int value = 0;
  };
  struct Named {
    TerminalKey key;
    uint8_t modifiers;
  };

  void Learn(int code, TerminalKey key, uint8_t modifiers);
  void LearnModifiedKeys();
  bool Next(Raw& raw);

  std::unordered_map<int, Named> named_;
  std::optional<Raw> held_;  // read after an Esc that turned out to be a key of its own
};

}  // namespace wavelorn::platform
