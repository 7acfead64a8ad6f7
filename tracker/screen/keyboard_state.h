#pragma once
#include <string>

#include "platform/keyboard.h"

namespace wavelorn::screen {

struct KeyboardState {
  std::string LastKey;    // last key WaitKey returned, upper-cased
  std::string InputText;  // what EditField edits
  // What the loop reading keys now takes them as; set through KeyModeScope only.
  platform::KeyMode Mode = platform::KeyMode::kText;
  // Keys read so far: the song may have changed since a look at it saw fewer.
  int KeysRead = 0;
};

}  // namespace wavelorn::screen
