#pragma once
// A whole tracker on the headless platform: a test scripts keys, runs the real program
// and reads back the screen, the chip writes and how the program ended.

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/startup.h"
#include "tracker/tracker.h"

namespace wavelorn::testing {

struct Session {
  platform::HeadlessPlatform host;
  Tracker tracker{host.platform};
  std::optional<int> exit_code;  // set when the program ended
  std::string last_words;        // what it ended with to be left on the terminal
  shell::StartOptions start;     // what the command line would ask of the start

  Session() { shell::ConnectServices(tracker); }

  platform::HeadlessKeyboard& keys() { return host.keyboard; }
  std::vector<platform::OplWrite>& writes() { return host.opl.writes; }

  // Runs the program from its entry until the script is used up or the program ends.
  void Run();
  // Runs `body` (a procedure of the program) the same way.
  template <typename Body>
  void RunProcedure(Body body) {
    try {
      body();
    } catch (const platform::ScriptEnded&) {
    } catch (const shell::ProgramEnd& end) {
      exit_code = end.exit_code;
      last_words = end.message;
    }
  }
  // Just start-up, with no key: the state the main menu first waits in.
  void StartUp();
};

// Writes of the chip reset's stages: every register cleared; the F-number, key-on and
// feedback registers of the nine channels silenced; every register cleared again, then
// the test register, the nine key-on registers, and the 20 sustain/release registers set
// to their slowest. Start-up and every stop make all three.
inline constexpr size_t kZeroAllRegistersWrites = 256;
inline constexpr size_t kSilenceChannelsWrites = 3 * 9;
inline constexpr size_t kQuietOperatorsWrites = 256 + 1 + 9 + 20;
inline constexpr size_t kChipResetWrites =
    kZeroAllRegistersWrites + kSilenceChannelsWrites + kQuietOperatorsWrites;
// Writes that put instruments 0-8 into channels 0-8 when a song starts, 11 bytes each.
inline constexpr size_t kSongStartWrites = 9 * 11;

// The keys that end an editor or a full-screen command for another of the main menu's
// commands, and the command each leaves in PendingCommand: 0 for Esc, back to the menu.
struct LeavingKey {
  std::string key;
  int pending;
};
inline std::vector<LeavingKey> KeysThatLeave() {
  using namespace platform::keys;
  return {
      {kF1, kSequenceEditorCommand},
      {kF2, kPatternEditorCommand},
      {kF3, kInstrumentsEditorCommand},
      {kF4, kInstrumentLibraryCommand},
      {kF9, kLoadCommand},
      {Ctrl('L'), kLoadCommand},
      {Ctrl('R'), kLoadCommand},
      {kEsc, 0},
  };
}

// Writes as (register, value) pairs, for comparing with expectations.
std::vector<std::pair<int, int>> RegisterValues(const std::vector<platform::OplWrite>& writes,
                                                size_t from = 0, size_t count = SIZE_MAX);

}  // namespace wavelorn::testing
