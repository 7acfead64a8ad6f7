// A small program on the terminal front-end, for the end-to-end tests. On the 50-row
// screen it draws a box, coloured and blinking text and a colour whose palette entry it
// changes, keeps the cursor visible at row 12, column 5, and shows the codes and shift
// flags of every key it reads on row 10, numbered, until "x" ends it ("!" crashes it
// with a genuine access fault instead). On a terminal
// smaller than 80x50 it does what the tracker does: prints why on the 25-row screen and
// ends, with a line that gives the sizes.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/display.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/text_screen.h"

namespace {

using wavelorn::platform::TerminalFrontEnd;
using wavelorn::platform::TextScreen;

void PrintAt(TextScreen& screen, int row, int column, int foreground, int background,
             const std::string& text) {
  screen.SetCursor(row, column);
  screen.SetColours(foreground, background);
  screen.Print(text);
}

void DrawDemo(TextScreen& screen) {
  const std::string line(30, '\xCD');
  PrintAt(screen, 1, 1, 15, 0, "\xC9" + line + "\xBB");
  PrintAt(screen, 2, 1, 15, 0, "\xBA");
  PrintAt(screen, 2, 2, 14, 1, "   Wavelorn terminal demo     ");
  PrintAt(screen, 2, 32, 15, 0, "\xBA");
  PrintAt(screen, 3, 1, 15, 0, "\xC8" + line + "\xBC");

  // Text colour 1 is DAC register 1; the demo makes it a lighter blue.
  screen.WriteDacIndex(1);
  screen.WriteDacData(10);
  screen.WriteDacData(20);
  screen.WriteDacData(63);
  PrintAt(screen, 5, 1, 1, 0, "BLUE");
  PrintAt(screen, 6, 1, 28, 0, "BLINK");  // 12 blinking
  PrintAt(screen, 10, 1, 7, 0, "No key yet");
  PrintAt(screen, 48, 1, 7, 0, "pid " + std::to_string(getpid()));
  PrintAt(screen, 50, 1, 10, 0, "Press x to end");
}

// A write to a page that allows no access: a real fault, raised by the processor.
void Crash() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

std::string Describe(int count, const std::string& key, unsigned flags) {
  std::string text = "#" + std::to_string(count) + ":";
  for (char byte : key) text += " " + std::to_string(static_cast<unsigned char>(byte));
  char flag_text[16];
  std::snprintf(flag_text, sizeof flag_text, " flags %02X", flags);
  return text + flag_text;
}

}  // namespace

int main() {
  TextScreen screen;
  std::string error;
  auto terminal = TerminalFrontEnd::Open(screen, error);
  if (!terminal) {
    std::fprintf(stderr, "terminal_demo: %s\n", error.c_str());
    return 2;
  }
  if (!wavelorn::platform::SwitchTextMode(*terminal, screen, 50)) {
    screen.PrintLine("This demo needs a screen of 80x50.");
    terminal->Shutdown("The terminal has " + std::to_string(terminal->terminal_columns()) + "x" +
                       std::to_string(terminal->terminal_rows()) + ".");
    return 1;
  }
  DrawDemo(screen);
  int count = 0;
  for (;;) {
    screen.SetCursor(12, 5);
    screen.SetCursorVisible(true);
    const std::string key = terminal->ReadKey();
    if (key.empty()) {
      terminal->WaitForKey(0.1);
      continue;
    }
    if (key == "x") break;
    if (key == "!") Crash();
    PrintAt(screen, 10, 1, 7, 0, std::string(40, ' '));
    PrintAt(screen, 10, 1, 7, 0, Describe(++count, key, terminal->ShiftFlags()));
  }
  screen.SetMode(25);
  screen.SetColours(7, 0);
  screen.PrintLine("Demo over.");
  screen.SetColours(10, 0);
  screen.PrintLine("Green goodbye");
  terminal->Shutdown();
  return 0;
}
