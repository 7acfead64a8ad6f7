#pragma once
// Key scripts for the editors. Every cell the pattern display draws consumes one waiting
// key, as the keyboard buffer is drained during a redraw, so a script that types a key
// per pass puts a moment with no key behind each one, as a typist's pauses do.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/session.h"

namespace wavelorn::testing {

inline void Press(Session& s, const std::string& key, uint8_t shift = 0) {
  s.keys().Key(key, shift);
  s.keys().Wait(0);
}

// One key per character.
inline void PressEach(Session& s, const std::string& characters) {
  for (char ch : characters) Press(s, std::string(1, ch));
}

inline void PressTimes(Session& s, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) Press(s, key);
}

}  // namespace wavelorn::testing
