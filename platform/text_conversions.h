#pragma once
// Small conversions every program of the system makes the same way: the tracker, the
// converter and the host file platform.

#include <cmath>
#include <string>

namespace wavelorn::platform {

// Only the 26 ASCII letters change: code page 437 letters above 127 stay as they are, as
// the platform's upper-casing leaves them.
constexpr char UpperLetter(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

inline std::string UpperCase(std::string text) {
  for (char& ch : text) ch = UpperLetter(ch);
  return text;
}

// Half-way values go to the even neighbour, as the platform's rounding does (the
// default rounding mode).
inline double RoundHalfEven(double value) { return std::nearbyint(value); }

}  // namespace wavelorn::platform
