// The --audio-latency option and its environment variable, as the user meets them: a
// bad value stops the program with a message before anything starts.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/program_home.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// The program started in a scratch directory of its own, its home there too.
ProgramRun RunProgram(const std::string& environment, const std::string& arguments) {
  std::string directory =
      (std::filesystem::temp_directory_path() / "wavelorn-latency-XXXXXX").string();
  ProgramRun run;
  if (mkdtemp(directory.data()) == nullptr) return run;
  std::string command = "cd '" + directory + "' && env";
  for (const std::string& entry : wavelorn::testing::ProgramHome(directory))
    command += " '" + entry + "'";
  command +=
      " SDL_AUDIODRIVER=dummy " + environment + " " WAVELORN_PROGRAM " " + arguments + " 2>&1";
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::filesystem::remove_all(directory);
  return run;
}

TEST(AudioLatencyOption, ABadValueStopsTheStartWithAMessage) {
  const struct {
    const char* environment;
    const char* arguments;
    const char* names;
  } cases[] = {
      {"", "--audio-latency 5", "--audio-latency wants"},
      {"", "--audio-latency", "none was given"},
      {"WAVELORN_AUDIO_LATENCY_MS=slow", "", "WAVELORN_AUDIO_LATENCY_MS wants"},
      // The command line is read after the environment, and a bad one still stops it.
      {"WAVELORN_AUDIO_LATENCY_MS=30", "--audio-latency 1000", "\"1000\" is not one"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(c.environment, c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << c.environment;
    EXPECT_NE(run.output.find(c.names), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("from 10 to 250"), std::string::npos) << run.output;
  }
}

TEST(AudioLatencyOption, AGoodValueIsTakenAndTheHelpNamesIt) {
  const ProgramRun run = RunProgram("WAVELORN_AUDIO_LATENCY_MS=40", "--audio-latency 60 --help");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("--audio-latency MS"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("WAVELORN_AUDIO_LATENCY_MS"), std::string::npos) << run.output;
}

}  // namespace
