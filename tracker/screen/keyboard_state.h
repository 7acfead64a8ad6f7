#pragma once
#include <string>

namespace wavelorn::screen {

struct KeyboardState {
  std::string LastKey;    // last key WaitKey returned, upper-cased
  std::string InputText;  // what EditField edits
};

}  // namespace wavelorn::screen
