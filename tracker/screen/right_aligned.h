#pragma once
#include <string>

namespace wavelorn::screen {

// A number with blanks in front to fill `width` columns; longer numbers are not cut.
inline std::string RightAligned(int number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace wavelorn::screen
