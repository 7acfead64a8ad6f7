#pragma once
// Child programs on a POSIX host, started with posix_spawn and an argument vector: no
// shell ever sees a file name. The child reads nothing (standard input is /dev/null),
// its error output is dropped so it cannot disturb the tracker's screen, and its
// standard output comes back line by line. A child that has not ended within its time
// limit is stopped, with every process it started, and counts as failed: no child
// can keep the tracker waiting for ever.

#include <string>
#include <vector>

#include "platform/files.h"

namespace wavelorn::platform {

class HostProcesses : public Processes {
 public:
  // `program_directory`: where sibling programs live; empty means the directory of the
  // running executable. `working_directory`: the child's; empty means ours.
  explicit HostProcesses(std::string program_directory = {}, std::string working_directory = {},
                         double time_limit_s = kDefaultTimeLimitS);
  // Far longer than the converter takes on the longest song.
  static constexpr double kDefaultTimeLimitS = 30.0;

  int RunSibling(const std::string& program, const std::vector<std::string>& arguments,
                 const std::function<void(std::string_view line)>& on_output_line) override;

 private:
  std::string program_directory_;
  std::string working_directory_;
  double time_limit_s_;
};

// The directory of the running executable, "" when the host does not say.
std::string ExecutableDirectory();

}  // namespace wavelorn::platform
