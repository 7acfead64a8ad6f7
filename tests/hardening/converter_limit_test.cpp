// A converter that never ends: the import gives up after the time limit with the
// message every failed import shows, the song stays as it was, and nothing the
// converter started keeps running.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "platform/host/host_processes.h"
#include "song/commands/load_command.h"
#include "tests/files/dfm_builder.h"
#include "tests/files/file_fixtures.h"
#include "tracker/screen/screen.h"

namespace wavelorn::testing {
namespace {

// Signal 0 delivers nothing and only asks whether the process exists. One that has ended but is
// not yet reaped still exists, so this stays true until its parent collects it.
bool Running(pid_t pid) { return kill(pid, 0) == 0; }

TEST(ConverterLimit, AConverterThatNeverEndsIsStoppedAndTheSongKept) {
  struct Case {
    const char* what;
    const char* script;
  };
  // The exec keeps the shell's process number, so child.pid names the sleep itself. In the second
  // case it names the waiting shell, and helper.pid names the sleep in the background.
  const Case cases[] = {
      {"it hangs while it talks", "echo hide-cursor\necho $$ > child.pid\nexec sleep 600\n"},
      {"it hangs with a helper of its own",
       "echo $$ > child.pid\nsleep 600 &\necho $! > helper.pid\nwait\n"},
      {"it closes its output and hangs", "echo $$ > child.pid\nexec >&-\nexec sleep 600\n"},
  };
  for (const Case& c : cases) {
    FileSession s;
    TempDir programs;
    {
      // The inner block closes the stream before the import starts: the script is then fully
      // written, and Linux refuses to execute a file still open for writing.
      std::ofstream converter(programs.File("dfmconv"));
      converter << "#!/bin/sh\n" << c.script;
    }
    chmod(programs.File("dfmconv").c_str(), 0755);
    platform::HostProcesses processes(programs.path(), s.dir.path(), 0.5);
    s.tracker.platform.processes = &processes;
    s.dir.Write("tune.dfm", DfmBuilder().Build());
    s.StartUp();
    s.tracker.song.SongTitle = "KEEP ME";
    s.tracker.song.Patterns[3][5] = 60;

    bool shown = false;
    // Queued ahead of the space, so the row is read while the message is still on the screen.
    s.keys().Then(
        [&] { shown = s.host.TextAt(24, 22, 35) == "Error importing. Converter failed!?"; });
    s.keys().Type(" ");
    const auto start = std::chrono::steady_clock::now();
    s.RunProcedure([&] {
      screen::CopyPage(s.tracker, 0, screen::kFullScreenSavePage);
      song::commands::LoadChosenFile(s.tracker, s.dir.Dos("tune.dfm"));
    });
    const double waited_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_TRUE(shown) << c.what;
    // Each script would sleep for 600 seconds, so a wait below 5 shows it was cut short.
    EXPECT_LT(waited_s, 5.0) << c.what;
    EXPECT_EQ(s.tracker.song.SongTitle, "KEEP ME") << c.what;
    EXPECT_EQ(s.tracker.song.Patterns[3][5], 60) << c.what;
    for (const char* pid_file : {"child.pid", "helper.pid"}) {
      // Only the second case writes helper.pid.
      if (!s.dir.Has(pid_file)) continue;
      const Bytes written = s.dir.Read(pid_file);
      // The number ends at echo's newline, where stoi stops reading.
      const pid_t pid = std::stoi(std::string(written.begin(), written.end()));
      // The helper is reaped by whoever adopted it; give that a moment.
      for (int i = 0; i < 200 && Running(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_FALSE(Running(pid)) << c.what << ": " << pid_file << " still runs";
    }
  }
}

}  // namespace
}  // namespace wavelorn::testing
