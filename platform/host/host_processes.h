#pragma once
// Child programs on a POSIX host, started with posix_spawn and an argument vector: no
// shell ever sees a file name. The child reads nothing (standard input is /dev/null),
// its error output is dropped so it cannot disturb the tracker's screen, and its
// standard output comes back line by line.

#include <string>
#include <vector>

#include "platform/files.h"

namespace wavelorn::platform {

class HostProcesses : public Processes {
 public:
  // `program_directory`: where sibling programs live; empty means the directory of the
  // running executable. `working_directory`: the child's; empty means ours.
  explicit HostProcesses(std::string program_directory = {}, std::string working_directory = {});

  int RunSibling(const std::string& program, const std::vector<std::string>& arguments,
                 const std::function<void(std::string_view line)>& on_output_line) override;

 private:
  std::string program_directory_;
  std::string working_directory_;
};

// The directory of the running executable, "" when the host does not say.
std::string ExecutableDirectory();

}  // namespace wavelorn::platform
