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

// The decimal number a typed text starts with, as the platform reads one: an optional
// sign, digits, an optional fraction; 0 when the text starts with no number.
inline double LeadingNumber(const std::string& text) {
  size_t i = 0;
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1 : 1;
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = 10 * value + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      value += scale * (text[i] - '0');
  }
  return sign * value;
}

}  // namespace wavelorn::platform
