#pragma once
// Where a program that a test starts keeps what it would keep for the user: its home
// and the recovered songs under XDG_STATE_HOME, both inside a directory the test made,
// so that no test run leaves anything in the home of whoever runs it.

#include <string>
#include <vector>

namespace wavelorn::testing {

// The environment entries, NAME=value, for a program started in `directory`.
inline std::vector<std::string> ProgramHome(const std::string& directory) {
  return {"HOME=" + directory, "XDG_STATE_HOME=" + directory + "/state"};
}

}  // namespace wavelorn::testing
