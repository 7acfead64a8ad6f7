#pragma once

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

// Program entry: start-up, then the main menu, which only ends by ending the program
// (ProgramEnd is thrown).
[[noreturn]] void ProgramEntry(Tracker& tracker);
// Program entry's first step: the key texts everything else compares with.
void PrepareKeyTexts(Tracker& tracker);
void Initialise(Tracker& tracker);
[[noreturn]] void MainMenu(Tracker& tracker);

}  // namespace wavelorn::shell
