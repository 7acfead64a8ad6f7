// The wavelorn program: the tracker in its window or the terminal, or one of its
// command-line tools.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/audio/live_sound.h"
#include "platform/board/board_session.h"
#include "platform/board/open_board.h"
#include "platform/board/opl_test_command.h"
#include "platform/host/dos_path.h"
#include "platform/host/host_files.h"
#include "platform/host/host_processes.h"
#include "platform/host/recovery_store.h"
#include "platform/midi/alsa_midi_input.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/text_screen.h"
#include "platform/window/window_front_end.h"
#include "song/bank_tool/bank_command_line.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/recovery.h"
#include "tracker/shell/startup.h"
#include "tracker/sound/render/render_command.h"
#include "tracker/tracker.h"

namespace {

using namespace wavelorn;

constexpr const char* kUsage =
    "usage: wavelorn [SONG] [--window | --tui] [--all-waveforms] [--audio-latency MS]\n"
    "                [--colours MODE] [--midi PORT | --midi list]\n"
    "                [--opl DEVICE [--opl-monitor]]\n"
    "       wavelorn --help | --version\n"
    "       wavelorn render SONG [-o OUT.wav] [--seconds S] [--rate HZ]\n"
    "                [--vgm OUT.vgm] [--dro OUT.dro] [--stems DIR [--all-stems]]\n"
    "                [--all-waveforms] [--no-tail] [--gain DB | --normalize]\n"
    "       wavelorn bank list|import|export ...   (wavelorn bank --help tells more)\n"
    "       wavelorn opl-test DEVICE\n"
    "\n"
    "  SONG             an HSC or DFM song to open at start, as F9 would load it; the\n"
    "                   file selector then starts in its folder\n"
    "  --window         run in a window of its own (the default with a display)\n"
    "  --tui            run in this terminal (80x50 or larger)\n"
    "  --all-waveforms  play the waveform selects even while the chip's enable bit is\n"
    "                   clear, as some cards did (also: WAVELORN_ALL_WAVEFORMS=1)\n"
    "  --audio-latency MS\n"
    "                   milliseconds from a key or a row to its sound leaving for the\n"
    "                   sound card, 10 to 250 (default 20); more gives a slow machine\n"
    "                   room (also: WAVELORN_AUDIO_LATENCY_MS=MS)\n"
    "  --colours MODE   the colours to send, for a terminal that claims too little or\n"
    "                   too much: 24bit, 256, 16 or 8 (also: WAVELORN_COLOURS=MODE)\n"
    "  --midi PORT      take notes from this MIDI port only (client:port or a part of\n"
    "                   its name); without it, from every MIDI keyboard there is\n"
    "  --midi list      list the MIDI ports\n"
    "  --opl DEVICE     play on a real OPL2/OPL3 board instead of the emulator:\n"
    "                   serial:PATH (OPL2 Audio Board), serial-3byte:PATH (OPL3 Duo),\n"
    "                   lpt:PATH (OPL2LPT/OPL3LPT), retrowave:PATH, or emulator, the\n"
    "                   default (also: WAVELORN_OPL=DEVICE); opl-test DEVICE plays a\n"
    "                   scale on a board and prints what it sent\n"
    "  --opl-monitor    with a board, hear the emulator as well\n";

// On the status line while the tracker runs without sound; the full reason waits for
// the farewell.
constexpr const char* kNoSoundNote = "No sound device: the tracker plays silently.";

// Unset, empty and "0" mean off; any other text means on, even "no" or "00".
bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

enum class FrontEndChoice { kAutomatic, kWindow, kTerminal };

// Looks only at the environment, where an empty variable counts as unset. A display named here may
// still fail to open, which RunInteractive handles by turning to the terminal.
bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Having no ports is a normal answer with exit code 0; only a failed query gives 1.
int ListMidiPorts() {
  std::vector<platform::MidiPortInfo> ports;
  std::string error;
  if (!platform::AlsaMidiInput::ListPorts(ports, error)) {
    std::cerr << "wavelorn: " << error << '\n';
    return 1;
  }
  if (ports.empty()) std::cout << "No MIDI ports.\n";
  for (const auto& port : ports)
    std::cout << port.address << "  " << port.client_name << ": " << port.port_name << '\n';
  return 0;
}

struct InteractiveOptions {
  platform::audio::LiveSoundOptions sound;
  std::optional<platform::ColourKind> colours;
  FrontEndChoice choice = FrontEndChoice::kAutomatic;
  std::optional<std::string> midi_port;
  std::string song;  // as given on the command line, empty for none
  platform::board::BoardDevice opl;  // the emulator, or a real chip
  bool opl_monitor = false;
};

// The screen and keyboard the tracker runs on: its own window, or the terminal.
struct FrontEnd {
  std::unique_ptr<platform::WindowFrontEnd> window;
  std::unique_ptr<platform::TerminalFrontEnd> terminal;
  platform::Display* display() const {
    return window ? static_cast<platform::Display*>(window.get()) : terminal.get();
  }
  platform::Keyboard* keyboard() const {
    return window ? static_cast<platform::Keyboard*>(window.get()) : terminal.get();
  }
};

// The window where there is a display (or where one is insisted on), else the terminal;
// nothing, having said why, when neither opens.
std::optional<FrontEnd> OpenFrontEnd(platform::TextScreen& screen,
                                     const InteractiveOptions& options,
                                     const std::unique_ptr<Tracker>& tracker) {
  FrontEnd front_end;
  std::string error;
  if (options.choice == FrontEndChoice::kWindow ||
      (options.choice == FrontEndChoice::kAutomatic && DisplayAvailable())) {
    front_end.window = platform::WindowFrontEnd::Open(
        screen, error,
        {.song_name = [&tracker] { return tracker ? tracker->song.CurrentFileName : ""; }});
    if (!front_end.window) {
      std::cerr << "wavelorn: " << error << '\n';
      if (options.choice == FrontEndChoice::kWindow) return std::nullopt;
      std::cerr << "wavelorn: using the terminal instead\n";
    }
  }
  if (!front_end.window) {
    platform::TerminalOptions terminal_options;
    terminal_options.colours = options.colours;
    front_end.terminal = platform::TerminalFrontEnd::Open(screen, error, terminal_options);
    if (!front_end.terminal) {
      std::cerr << "wavelorn: " << error << '\n';
      return std::nullopt;
    }
  }
  return front_end;
}

// The song named on the command line as the tracker names files: its full DOS name on
// the drives the host file system has. A name no drive can say is handed on as given,
// and the load then says it cannot read it.
std::string SongNameForTracker(const std::string& given) {
  if (given.empty()) return {};
  std::error_code failure;
  const std::filesystem::path absolute = std::filesystem::absolute(given, failure);
  if (failure) return given;
  const std::string dos = platform::DosPathOf(platform::HostFileSystem::DefaultDrives(),
                                              absolute.lexically_normal().string());
  return dos.empty() ? given : dos;
}

// What stays on the terminal after the tracker's screen is gone, in the order a user
// reads it: the farewell or refusal (by the front end), then the notes on the run.
void SayAfterwards(platform::audio::LiveSound& sound, bool refused, bool board_played,
                   const Tracker& tracker) {
  // A program that never started has no sound to miss, nor one whose board played all
  // along.
  if (const auto& warning = sound.startup_warning(); warning && !refused && !board_played)
    std::cerr << *warning << '\n';
  const auto late = platform::audio::LateSoundNote(sound.late_writes(), sound.timing().latency_s);
  if (late) std::cerr << *late << '\n';
  if (!tracker.recovery.written_at_end.empty())
    std::cerr << shell::UnsavedChangesWrittenTo(tracker.recovery.written_at_end) << '\n';
}

int RunInteractive(const InteractiveOptions& options) {
  platform::TextScreen screen;
  std::unique_ptr<Tracker> tracker;
  std::string error;
  // Without a port asked for, a machine with no MIDI simply has no MIDI keyboard.
  auto midi = platform::AlsaMidiInput::Open(options.midi_port.value_or(""), error);
  if (!midi && options.midi_port) {
    std::cerr << "wavelorn: " << error << '\n';
    return 2;
  }
  // A board that cannot be had ends the start before the screen is taken.
  std::unique_ptr<platform::board::BoardDriver> board_driver;
  if (options.opl.protocol != platform::board::BoardProtocol::kEmulator) {
    auto opened = platform::board::OpenBoard(options.opl);
    if (const auto* reason = std::get_if<std::string>(&opened)) {
      std::cerr << "wavelorn: " << *reason << '\n';
      return 1;
    }
    board_driver = std::move(std::get<std::unique_ptr<platform::board::BoardDriver>>(opened));
  }
  std::optional<FrontEnd> front_end = OpenFrontEnd(screen, options, tracker);
  if (!front_end) return 1;
  auto sound = platform::audio::OpenLiveSound(options.sound);
  platform::HostFileSystem files;
  platform::HostProcesses processes;
  // After the terminal's own handlers, so the terminal is back before the message.
  platform::HostRecoveryStore recovery(platform::HostRecoveryStore::DefaultDirectory());
  platform::InstallRecoveryOnSignals(recovery);
  // After the recovery's hook: a signal silences the board first.
  std::unique_ptr<platform::board::BoardSession> board;
  if (board_driver) {
    board = std::make_unique<platform::board::BoardSession>(std::move(board_driver), options.opl,
                                                            *sound, options.opl_monitor);
  }

  platform::Platform host;
  host.screen = &screen;
  host.display = front_end->display();
  host.keyboard = front_end->keyboard();
  host.clock = &sound->clock();
  host.opl = board ? &board->port() : &sound->port();
  host.files = &files;
  host.processes = &processes;
  if (midi) {
    host.midi = midi.get();
    host.keyboard->AlsoWakeFor(midi->PollDescriptor());
  }
  host.recovery = &recovery;

  shell::StartOptions start;
  start.song = SongNameForTracker(options.song);
  if (sound->startup_warning() && !board) start.sound_note = kNoSoundNote;
  tracker = std::make_unique<Tracker>(host);
  shell::ConnectServices(*tracker);
  int exit_code = 0;
  std::string last_words;
  try {
    shell::ProgramEntry(*tracker, start);
  } catch (const shell::ProgramEnd& end) {
    exit_code = end.exit_code;
    last_words = end.message;
  }
  platform::TerminalFrontEnd* terminal = front_end->terminal.get();
  const bool refused =
      terminal && screen.rows() == 25 && exit_code != 0 && !terminal->OffersTextMode(50);
  if (refused) {
    last_words = "The terminal must be at least 80x50; this one is " +
                 std::to_string(terminal->terminal_columns()) + "x" +
                 std::to_string(terminal->terminal_rows()) + ".";
  }
  if (board) board->Shutdown();  // its last writes out, then its signal hook goes
  platform::RemoveRecoveryOnSignals();  // before the terminal's, in the reverse order
  sound->Shutdown();
  if (front_end->window) front_end->window->Shutdown(last_words);
  if (terminal) terminal->Shutdown(last_words);
  const auto board_note = board ? board->FarewellNote() : std::nullopt;
  SayAfterwards(*sound, refused, board && !board_note, *tracker);
  if (board_note) std::cerr << *board_note << '\n';
  return exit_code;
}

// Help, then the version, wherever they stand on the line, are answered before any other
// argument or the environment is looked at, so that a bad value beside them cannot hide
// them.
bool Given(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  return std::find_first_of(args.begin(), args.end(), names.begin(), names.end()) != args.end();
}

std::optional<int> HelpOrVersion(const std::vector<std::string>& args) {
  if (Given(args, {"--help", "-h"})) {
    std::cout << kUsage;
    return 0;
  }
  if (Given(args, {"--version"})) {
    std::cout << "wavelorn " WAVELORN_VERSION "\n";
    return 0;
  }
  return std::nullopt;
}

// The options of an interactive run from the environment, then the command line: the
// exit code when the run is to end here (a bad value, --midi list).
std::optional<int> ReadOptions(const std::vector<std::string>& args, InteractiveOptions& options) {
  platform::audio::LiveSoundOptions& sound = options.sound;
  sound.waveforms_always_enabled = EnvironmentFlag("WAVELORN_ALL_WAVEFORMS");
  // A bad latency stops the start rather than playing with one nobody asked for.
  auto set_latency = [&sound](std::string_view where, std::string_view text) {
    const std::optional<int> ms = platform::audio::ParseAudioLatencyMs(text);
    if (!ms) {
      std::cerr << "wavelorn: " << platform::audio::AudioLatencyError(where, text) << '\n';
      return false;
    }
    sound.latency_s = *ms / 1000.0;
    return true;
  };
  if (const char* env = std::getenv("WAVELORN_AUDIO_LATENCY_MS"); env != nullptr && *env != '\0') {
    if (!set_latency("WAVELORN_AUDIO_LATENCY_MS", env)) return 2;
  }
  auto set_opl = [&options](std::string_view where, std::string_view text) {
    auto parsed = platform::board::ParseBoardDevice(text);
    if (const auto* reason = std::get_if<std::string>(&parsed)) {
      std::cerr << "wavelorn: " << where << ": " << *reason << '\n';
      return false;
    }
    options.opl = std::get<platform::board::BoardDevice>(parsed);
    return true;
  };
  if (const char* device = std::getenv("WAVELORN_OPL"); device != nullptr && *device != '\0') {
    if (!set_opl("WAVELORN_OPL", device)) return 2;
  }
  if (const char* mode = std::getenv("WAVELORN_COLOURS"); mode != nullptr && *mode != '\0') {
    options.colours = platform::ParseColourKind(mode);
    if (!options.colours) {
      std::cerr << "wavelorn: WAVELORN_COLOURS wants 24bit, 256, 16 or 8, not " << mode << '\n';
      return 2;
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--midi") {
      if (i + 1 == args.size()) {
        std::cerr << "wavelorn: --midi needs a port, or list\n" << kUsage;
        return 2;
      }
      options.midi_port = args[++i];
      if (*options.midi_port == "list") return ListMidiPorts();
    } else if (arg == "--tui") {
      options.choice = FrontEndChoice::kTerminal;
    } else if (arg == "--window") {
      options.choice = FrontEndChoice::kWindow;
    } else if (arg == "--colours" || arg == "--colors") {
      options.colours = i + 1 < args.size() ? platform::ParseColourKind(args[++i]) : std::nullopt;
      if (!options.colours) {
        std::cerr << "wavelorn: --colours wants 24bit, 256, 16 or 8\n" << kUsage;
        return 2;
      }
    } else if (arg == "--all-waveforms") {
      sound.waveforms_always_enabled = true;
    } else if (arg == "--audio-latency") {
      if (!set_latency(arg, i + 1 < args.size() ? args[++i] : "")) return 2;
    } else if (arg == "--opl") {
      if (!set_opl(arg, i + 1 < args.size() ? args[++i] : "")) return 2;
    } else if (arg == "--opl-monitor") {
      options.opl_monitor = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "wavelorn: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (options.song.empty()) {
      options.song = arg;
    } else {
      std::cerr << "wavelorn: one song at a time\n" << kUsage;
      return 2;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Every name without a drive is looked up in the current directory: with none that
  // can be named, nothing is read or written anywhere else instead. Help and the version
  // read and write nothing, and are answered wherever the program runs.
  if (const std::string problem = Given(args, {"--help", "-h", "--version"})
                                      ? std::string()
                                      : platform::CurrentDirectoryProblem();
      !problem.empty()) {
    std::cerr << "wavelorn: " << problem << '\n';
    return 1;
  }
  // The commands that answer no --version of their own are answered here, as the
  // program itself would be; help stays each command's own.
  if (!args.empty() && (args[0] == "bank" || args[0] == "opl-test") &&
      Given(args, {"--version"}) && !Given(args, {"--help", "-h"})) {
    return *HelpOrVersion(args);
  }
  if (!args.empty() && args[0] == "render") {
    return sound::RenderCommandLine(std::vector<std::string>(args.begin() + 1, args.end()),
                                    std::cout, std::cerr);
  }
  if (!args.empty() && args[0] == "opl-test") {
    return platform::board::OplTestCommand(std::vector<std::string>(args.begin() + 1, args.end()),
                                           std::cout, std::cerr);
  }
  if (!args.empty() && args[0] == "bank") {
    return banktool::BankCommandLine(std::vector<std::string>(args.begin() + 1, args.end()), "",
                                     std::cout, std::cerr);
  }
  if (const std::optional<int> exit_code = HelpOrVersion(args)) return *exit_code;
  InteractiveOptions options;
  if (const std::optional<int> exit_code = ReadOptions(args, options)) return *exit_code;
  return RunInteractive(options);
}
