// The programs' command lines as a user meets them: help and the version answered before
// anything else is looked at, and an option where a file's name belongs refused.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/files/file_fixtures.h"
#include "tests/support/program_home.h"

namespace wavelorn::testing {
namespace {

struct ProgramRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// `program` started with `arguments` (quoted for the shell by the caller) in a scratch
// directory that is also its home.
ProgramRun RunProgram(const TempDir& dir, const std::string& environment,
                      const std::string& program, const std::string& arguments) {
  std::string command = "cd '" + dir.path() + "' && env";
  for (const std::string& entry : ProgramHome(dir.path())) command += " '" + entry + "'";
  command += " SDL_AUDIODRIVER=dummy " + environment + " " + program + " " + arguments + " 2>'" +
             dir.File("errors") + "'";
  ProgramRun run;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream errors(dir.File("errors"));
  run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
  std::filesystem::remove(dir.File("errors"));
  return run;
}

struct Case {
  const char* program;
  const char* environment;
  const char* arguments;
  int status;
  const char* output_starts;  // or the error's text, when the status is not 0
};

TEST(CommandLine, HelpAndVersionFirstAndNoOptionForAFile) {
  const Case cases[] = {
      {WAVELORN_PROGRAM, "", "--help", 0, "usage: wavelorn [SONG]"},
      {WAVELORN_PROGRAM, "", "-h --tui", 0, "usage: wavelorn [SONG]"},
      // A bad setting beside it does not hide the help, nor does a missing song.
      {WAVELORN_PROGRAM, "WAVELORN_AUDIO_LATENCY_MS=slow", "--help", 0, "usage: wavelorn"},
      {WAVELORN_PROGRAM, "WAVELORN_COLOURS=many", "--colours 3 missing.hsc -h", 0, "usage:"},
      {WAVELORN_PROGRAM, "", "--version", 0, "wavelorn " WAVELORN_VERSION "\n"},
      {WAVELORN_PROGRAM, "", "--midi --version", 0, "wavelorn " WAVELORN_VERSION "\n"},
      {WAVELORN_PROGRAM, "", "render --help", 0, "usage: wavelorn render SONG"},
      {WAVELORN_PROGRAM, "", "render --rate x --version", 0, "wavelorn " WAVELORN_VERSION "\n"},
      {WAVELORN_PROGRAM, "", "render song.hsc -o --dro out.dro", 2, "-o wants a file name"},
      {WAVELORN_PROGRAM, "", "--tui -song.hsc", 2, "unknown option -song.hsc"},
      {WAVELORN_PROGRAM, "", "bank export --version", 0, "wavelorn " WAVELORN_VERSION "\n"},
      {WAVELORN_PROGRAM, "", "bank --version --help", 0, "usage: wavelorn bank"},
      {WAVELORN_PROGRAM, "", "opl-test --help", 0, "usage: wavelorn opl-test DEVICE"},
      {WAVELORN_PROGRAM, "", "opl-test serial:/dev/null -h", 0, "usage: wavelorn opl-test"},
      {WAVELORN_PROGRAM, "", "opl-test --version", 0, "wavelorn " WAVELORN_VERSION "\n"},
      {WAVELORN_PROGRAM, "", "opl-test --lpt", 2, "usage: wavelorn opl-test DEVICE"},
      {DFMCONV_PROGRAM, "", "--help", 0, "usage: dfmconv"},
      {DFMCONV_PROGRAM, "", "'#x.dfm' -h", 0, "usage: dfmconv"},
      {DFMCONV_PROGRAM, "", "--version", 0, "dfmconv (wavelorn) " WAVELORN_VERSION "\n"},
      {DFMCONV_PROGRAM, "", "-x", 2, "dfmconv: unknown option -x"},
      {DFMCONV_PROGRAM, "", "'#--x.dfm'", 2, "--x.dfm is an option, not a DFM file's name"},
      {DFMCONV_PROGRAM, "", "x.dfm", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
    TempDir dir;
    const ProgramRun run = RunProgram(dir, c.environment, c.program, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.output << run.errors;
    if (c.status == 0) {
      EXPECT_EQ(run.output.rfind(c.output_starts, 0), 0u) << run.output;
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_NE(run.errors.find(c.output_starts), std::string::npos) << run.errors;
    }
    // Nothing made where it ran: no folder named after an option, no converted song.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{}) << run.output;
  }
}

}  // namespace
}  // namespace wavelorn::testing
