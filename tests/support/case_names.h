#pragma once
// Names for the cases of parameterised tests, so that `ctest -N` and a failure list say
// what each case shows instead of its place in the table or its raw bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace wavelorn::testing {

// Letters and digits kept, every other run of characters one underscore: "TL 1: 0.75 dB"
// becomes "TL_1_0_75_dB".
inline std::string CaseIdentifier(std::string_view text) {
  std::string name;
  for (char ch : text) {
    const bool keep =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (keep) {
      name += ch;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "unnamed" : name;
}

// A case that says what it shows (a `what` text) is named after it; one without is named
// by its number.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { info.param.what; }) {
      return CaseIdentifier(info.param.what);
    } else {
      return "case" + std::to_string(info.index);
    }
  }
};

}  // namespace wavelorn::testing
