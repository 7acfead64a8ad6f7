/*
 * Runs the program's procedures through RunProcedure, so a used-up script or a program end returns
 * normally to the test.
 */
#include "tests/support/session.h"

#include <algorithm>

#include "tracker/shell/startup.h"

namespace wavelorn::testing {

void Session::Run() {
  RunProcedure([&] { shell::ProgramEntry(tracker, start); });
}

void Session::StartUp() {
  RunProcedure([&] {
    shell::PrepareKeyTexts(tracker);
    shell::Initialise(tracker);
  });
}

std::vector<std::pair<int, int>> RegisterValues(const std::vector<platform::OplWrite>& writes,
                                                size_t from, size_t count) {
  std::vector<std::pair<int, int>> out;
  // Counting from `from` avoids the sum from + count, which would wrap for the default SIZE_MAX.
  for (size_t i = from; i < writes.size() && i - from < count; ++i)
    out.emplace_back(writes[i].reg, writes[i].value);
  return out;
}

}  // namespace wavelorn::testing
