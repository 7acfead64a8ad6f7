#pragma once
// Runs `wavelorn bank ...` in a scratch directory and keeps what it said.

#include <sstream>
#include <string>
#include <vector>

#include "song/bank_tool/bank_command_line.h"
#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {

struct BankRun {
  int code = 0;
  std::string out, err;
};

inline BankRun Bank(const TempDir& dir, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  BankRun run;
  run.code = banktool::BankCommandLine(args, dir.path(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

}  // namespace wavelorn::testing
