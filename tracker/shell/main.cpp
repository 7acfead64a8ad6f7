// The wavelorn program: the tracker in the terminal, or one of its command-line tools.

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/live_sound.h"
#include "platform/host/host_files.h"
#include "platform/host/host_processes.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/text_screen.h"
#include "song/bank_tool/bank_command_line.h"
#include "tracker/shell/command_line.h"
#include "tracker/shell/startup.h"
#include "tracker/shell/tracker.h"

namespace {

using namespace wavelorn;

constexpr const char* kUsage =
    "usage: wavelorn [--tui] [--all-waveforms]\n"
    "       wavelorn render SONG -o OUT.wav [--seconds S] [--rate HZ] [--vgm OUT.vgm] [--dro "
    "OUT.dro]\n"
    "       wavelorn bank list | import FILE.sbi ... | export DIR\n"
    "\n"
    "  --tui            run in this terminal (80x50 or larger)\n"
    "  --all-waveforms  play the waveform selects even while the chip's enable bit is\n"
    "                   clear, as some cards did (also: WAVELORN_ALL_WAVEFORMS=1)\n";

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

int RunInteractive(bool all_waveforms) {
  platform::TextScreen screen;
  std::string error;
  auto terminal = platform::TerminalFrontEnd::Open(screen, error);
  if (!terminal) {
    std::cerr << "wavelorn: " << error << '\n';
    return 1;
  }
  auto sound = platform::audio::OpenLiveSound({.waveforms_always_enabled = all_waveforms});
  platform::HostFileSystem files;
  platform::HostProcesses processes;

  platform::Platform host;
  host.screen = &screen;
  host.display = terminal.get();
  host.keyboard = terminal.get();
  host.clock = &sound->clock();
  host.opl = &sound->port();
  host.files = &files;
  host.processes = &processes;

  auto tracker = std::make_unique<Tracker>(host);
  int exit_code = 0;
  try {
    shell::ProgramEntry(*tracker);
  } catch (const shell::ProgramEnd& end) {
    exit_code = end.exit_code;
  }
  std::string size_line;
  if (screen.rows() == 25 && exit_code != 0 && !terminal->OffersTextMode(50)) {
    size_line = "The terminal must be at least 80x50; this one is " +
                std::to_string(terminal->terminal_columns()) + "x" +
                std::to_string(terminal->terminal_rows()) + ".";
  }
  sound->Shutdown();
  terminal->Shutdown(size_line);
  if (const auto& warning = sound->startup_warning()) std::cerr << *warning << '\n';
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "render") {
    return shell::RenderCommandLine(std::vector<std::string>(args.begin() + 1, args.end()),
                                    std::cout, std::cerr);
  }
  if (!args.empty() && args[0] == "bank") {
    return banktool::BankCommandLine(std::vector<std::string>(args.begin() + 1, args.end()), "",
                                     std::cout, std::cerr);
  }
  bool all_waveforms = EnvironmentFlag("WAVELORN_ALL_WAVEFORMS");
  for (const std::string& arg : args) {
    if (arg == "--tui") continue;
    if (arg == "--all-waveforms") {
      all_waveforms = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "wavelorn: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  return RunInteractive(all_waveforms);
}
