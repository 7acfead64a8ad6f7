#pragma once
// A whole tracker on the headless platform: a test scripts keys, runs the real program
// and reads back the screen, the chip writes and how the program ended.

#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/tracker.h"

namespace wavelorn::testing {

struct Session {
  platform::HeadlessPlatform host;
  Tracker tracker{host.platform};
  std::optional<int> exit_code;  // set when the program ended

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
    }
  }
  // Just start-up, with no key: the state the main menu first waits in.
  void StartUp();
};

// Writes as (register, value) pairs, for comparing with expectations.
std::vector<std::pair<int, int>> RegisterValues(const std::vector<platform::OplWrite>& writes,
                                                size_t from = 0, size_t count = SIZE_MAX);

}  // namespace wavelorn::testing
