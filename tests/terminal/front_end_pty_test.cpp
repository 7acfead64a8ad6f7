// The front-end on a pseudo-terminal inside the test process: the test plays the
// terminal, typing xterm's key sequences into the master side and reading back what
// ncurses wrote.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/headless/headless_platform.h"
#include "platform/keyboard.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

class FrontEndOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");  // the cursor's style depends on it; the test is not in a pane
    unsetenv("COLORTERM");
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    SetSize(80, 50);
  }

  void TearDown() override {
    front_end_.reset();
    close(slave_);
    close(master_);
  }

  void SetSize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(slave_, TIOCSWINSZ, &size);
  }

  void Open(const std::string& term = "xterm-256color") {
    TerminalOptions options;
    options.input_fd = slave_;
    options.output_fd = slave_;
    options.term = term;
    options.restore_on_signals = false;  // process-wide; the test process is not the program
    std::string error;
    front_end_ = TerminalFrontEnd::Open(screen_, error, options);
    ASSERT_TRUE(front_end_) << error;
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // All the terminal has been sent so far. A marker written behind it on the same
  // terminal shows when everything before it has come through.
  std::string Output() {
    const std::string marker = "<end-of-output>";
    EXPECT_EQ(write(slave_, marker.data(), marker.size()), static_cast<ssize_t>(marker.size()));
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output.find(marker) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd readable{master_, POLLIN, 0};
      if (poll(&readable, 1, 100) <= 0) continue;
      char buffer[8192];
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count > 0) output.append(buffer, static_cast<size_t>(count));
    }
    const size_t at = output.find(marker);
    EXPECT_NE(at, std::string::npos) << "the terminal's output did not come through";
    return at == std::string::npos ? output : output.substr(0, at);
  }

  // The next key, as the program's key loop gets it.
  std::string NextKey() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string key = front_end_->ReadKey();
      if (!key.empty()) return key;
      front_end_->WaitForKey(0.05);
    }
    return {};
  }

  int master_ = -1;
  int slave_ = -1;
  TextScreen screen_;
  std::unique_ptr<TerminalFrontEnd> front_end_;
};

// The characters of terminal output, its control sequences taken out.
std::string TextOf(const std::string& output) {
  std::string text;
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\x1b' && i + 1 < output.size() && output[i + 1] == '[') {
      i += 2;
      while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7e)) ++i;
    } else if (output[i] == '\x1b') {
      i += output[i + 1] == '(' ? 2 : 1;  // a character set choice, or a two-byte escape
    } else {
      text += output[i];
    }
  }
  return text;
}

std::string Printable(const std::string& key) {
  std::string text;
  for (char c : key) text += std::to_string(static_cast<unsigned char>(c)) + " ";
  return text;
}

TEST_F(FrontEndOnPty, XtermSequencesBecomePcKeyCodes) {
  Open();
  struct Case {
    std::string typed;
    std::string code;
    uint8_t shift_flags;
  };
  const Case cases[] = {
      {"\x1bOP", keys::kF1, 0},
      {"\x1b[15~", keys::kF5, 0},
      {"\x1b[24~", keys::kF12, 0},
      {"\x1b[1;2P", keys::Extended(84), kShiftLeft},  // Shift+F1
      {"\x1bOA", keys::kUp, 0},
      {"\x1bOD", keys::kLeft, 0},
      {"\x1bOH", keys::kHome, 0},
      {"\x1bOF", keys::kEnd, 0},
      {"\x1b[5~", keys::kPgUp, 0},
      {"\x1b[6~", keys::kPgDn, 0},
      {"\x1b[2~", keys::kIns, 0},
      {"\x1b[3~", keys::kDel, 0},
      {"\x1b[1;5D", keys::Extended(115), kShiftCtrl},  // Ctrl+Left
      {"\x1b[1;5C", keys::Extended(116), kShiftCtrl},
      {"\x1b[Z", keys::Extended(15), kShiftLeft},  // Shift+Tab
      {"\x1bl", keys::Extended(38), kShiftAlt},    // Alt-L
      {"\x1bs", keys::Extended(31), kShiftAlt},
      {"\x1b", keys::kEsc, 0},
      {"\x7f", keys::kBackspace, 0},
      {"\x08", keys::kBackspace, 0},
      {"\r", keys::kEnter, 0},
      {"\t", keys::kTab, 0},
      {"\x03", "\x03", kShiftCtrl},  // Ctrl-C is a key, not a signal
      {"\x11", "\x11", kShiftCtrl},  // Ctrl-Q and Ctrl-S are keys, not flow control
      {"\x13", "\x13", kShiftCtrl},
      {"I", "I", kShiftLeft},
      {")", ")", kShiftLeft},
      {"\xC3\xA9", "\x82", 0},  // é, code page 437's 130
  };
  for (const Case& c : cases) {
    Type(c.typed);
    EXPECT_EQ(Printable(NextKey()), Printable(c.code)) << "typed " << Printable(c.typed);
    EXPECT_EQ(front_end_->ShiftFlags(), c.shift_flags) << "typed " << Printable(c.typed);
  }
}

TEST_F(FrontEndOnPty, UnknownSequencesAreDroppedWholeAndALoneEscStaysFast) {
  Open();
  Type("\x1b[99~");  // no key of any terminal
  Type("\x1b[1~");   // Home as tmux sends it, which xterm's description does not list
  EXPECT_EQ(NextKey(), keys::kHome);
  const auto pressed = std::chrono::steady_clock::now();
  Type("\x1b");
  EXPECT_EQ(NextKey(), keys::kEsc);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(500));
  Type("ab");  // a burst: both keys, in order
  EXPECT_EQ(NextKey(), "a");
  EXPECT_EQ(NextKey(), "b");
  EXPECT_EQ(front_end_->ReadKey(), "");
}

TEST_F(FrontEndOnPty, PresentSendsOnlyTheCellsThatChanged) {
  Open();
  screen_.SetMode(50);
  screen_.SetCursorVisible(false);
  screen_.SetCursor(1, 1);
  screen_.Print("\xC9\xCD\xBB Hello");
  screen_.SetCursor(50, 71);
  screen_.Print("Bottom row");  // up to the last cell, which ncurses draws with care
  front_end_->Present();
  const std::string first = Output();
  EXPECT_NE(first.find("\u2554\u2550\u2557 Hello"), std::string::npos);
  // The last cell comes with the terminal's automatic margin off, so it cannot scroll.
  EXPECT_NE(TextOf(first).find("Bottom row"), std::string::npos);
  EXPECT_NE(first.find("\x1b[?25l"), std::string::npos) << "the program hid the cursor";

  front_end_->Present();
  EXPECT_EQ(Output(), "") << "nothing changed, so nothing is sent";

  screen_.At(0, 1, 40) = Cell{'Z', 0x07};
  front_end_->Present();
  const std::string one_cell = Output();
  EXPECT_NE(one_cell.find('Z'), std::string::npos);
  EXPECT_LT(one_cell.size(), 64u) << "one cell must not redraw the screen";
}

TEST_F(FrontEndOnPty, APaletteChangeShowsInTheCellsOfThatColour) {
  Open();
  screen_.SetMode(50);
  screen_.SetColours(1, 0);
  screen_.Print("BLUE");
  front_end_->Present();
  EXPECT_NE(Output().find("38;5;19m"), std::string::npos) << "VGA blue, nearest 256-colour";

  screen_.WriteDacIndex(1);
  screen_.WriteDacData(10);
  screen_.WriteDacData(20);
  screen_.WriteDacData(63);
  front_end_->Present();
  const std::string repainted = Output();
  EXPECT_NE(repainted.find("38;5;27m"), std::string::npos);
  EXPECT_NE(repainted.find("BLUE"), std::string::npos);
}

TEST_F(FrontEndOnPty, FiftyRowsAreOfferedOnlyOnATerminalOfAtLeast80By50) {
  Open();
  const struct {
    int columns, rows;
    bool offers_50;
  } cases[] = {{80, 50, true}, {100, 60, true}, {80, 49, false}, {79, 50, false}, {80, 24, false}};
  for (const auto& c : cases) {
    SetSize(c.columns, c.rows);
    EXPECT_EQ(front_end_->OffersTextMode(50), c.offers_50) << c.columns << "x" << c.rows;
    EXPECT_TRUE(front_end_->OffersTextMode(25));
    EXPECT_EQ(front_end_->terminal_columns(), c.columns);
    EXPECT_EQ(front_end_->terminal_rows(), c.rows);
  }
}

TEST_F(FrontEndOnPty, ShutdownLeavesTheFullScreenThenPrintsTheLastLinesAndTheExtraLine) {
  Open();
  screen_.SetMode(50);
  front_end_->Present();
  Output();
  screen_.SetMode(25);
  screen_.SetColours(10, 0);
  screen_.PrintLine("Thank you");
  front_end_->Shutdown("The terminal has 80x24.");
  front_end_->Shutdown("printed twice?");
  std::string output = Output();
  std::erase(output, '\r');  // the restored terminal turns line feeds into CR LF
  const size_t left_alternate_screen = output.find("\x1b[?1049l");
  const size_t farewell = output.find("Thank you\n");
  const size_t extra = output.find("The terminal has 80x24.\n");
  ASSERT_NE(left_alternate_screen, std::string::npos);
  ASSERT_NE(farewell, std::string::npos);
  ASSERT_NE(extra, std::string::npos);
  EXPECT_LT(left_alternate_screen, farewell);
  EXPECT_LT(farewell, extra);
  // In the terminal's own colours, whatever they are.
  EXPECT_EQ(output.find("\x1b[38", left_alternate_screen), std::string::npos);
  EXPECT_EQ(output.find("printed twice?"), std::string::npos);
  EXPECT_EQ(front_end_->ReadKey(), "");
  // main builds its size line after Shutdown, too.
  EXPECT_EQ(front_end_->terminal_columns(), 80);
  EXPECT_EQ(front_end_->terminal_rows(), 50);
  termios modes{};
  ASSERT_EQ(tcgetattr(slave_, &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "the terminal is back in its line mode";
}

TEST_F(FrontEndOnPty, TheCursorIsShownWithItsShapeWhereTheTerminalCanShowOne) {
  // Regression: cvvis alone was sent for a block cursor, which under tmux-256color and
  // screen does not undo the hidden cursor.
  struct Case {
    const char* term;
    const char* block;      // after the normal cursor, for scan lines 0-6
    const char* underline;  // for scan lines 5-6
    const char* reset;      // on the way out
  };
  const Case cases[] = {
      {"tmux-256color", "\x1b[34h\x1b[?25h\x1b[1 q", "\x1b[34h\x1b[?25h\x1b[3 q", "\x1b[2 q"},
      {"xterm-256color", "\x1b[?12l\x1b[?25h\x1b[1 q", "\x1b[?12l\x1b[?25h\x1b[3 q", "\x1b[2 q"},
      {"screen", "\x1b[34h\x1b[?25h\x1b[34l", "\x1b[34h\x1b[?25h", "\x1b[34h\x1b[?25h"},
      {"linux", "\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c", "\x1b[?25h\x1b[?0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    Open(c.term);
    screen_.SetMode(50);
    screen_.SetCursor(7, 9);
    screen_.SetCursorVisible(false);
    front_end_->Present();
    EXPECT_NE(Output().find("\x1b[?25l"), std::string::npos);
    screen_.SetCursorShape(0, 6);
    screen_.SetCursorVisible(true);
    front_end_->Present();
    const std::string block = Output();
    EXPECT_NE(block.find(c.block), std::string::npos);
    EXPECT_NE(block.find("\x1b[7;9H"), std::string::npos) << "at row 7, column 9";
    screen_.SetCursorVisible(false);
    front_end_->Present();
    Output();
    screen_.SetCursorShape(5, 6);
    screen_.SetCursorVisible(true);
    front_end_->Present();
    const std::string underline = Output();
    EXPECT_NE(underline.find(c.underline), std::string::npos);
    front_end_->Shutdown();
    EXPECT_NE(Output().find(c.reset), std::string::npos);
    front_end_.reset();
  }
}

TEST_F(FrontEndOnPty, WithoutAnAlternateScreenTheScreenIsClearedBeforeTheFarewell) {
  Open("linux");
  screen_.SetMode(50);
  screen_.PrintLine("the tracker's screen");
  front_end_->Present();
  Output();
  screen_.SetMode(25);
  screen_.PrintLine("Thank you");
  front_end_->Shutdown();
  const std::string output = Output();
  const size_t cleared = output.find("\x1b[H\x1b[J");
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_LT(cleared, output.find("Thank you"));
}

TEST_F(FrontEndOnPty, ATerminalThatCannotPlaceItsCursorIsRefused) {
  TerminalOptions options;
  options.input_fd = slave_;
  options.output_fd = slave_;
  options.term = "dumb";
  options.restore_on_signals = false;
  std::string error;
  EXPECT_FALSE(TerminalFrontEnd::Open(screen_, error, options));
  EXPECT_EQ(error,
            "TERM=dumb is a terminal that cannot place its cursor; the tracker needs a "
            "full-screen terminal such as xterm, tmux or the Linux console");
}

TEST_F(FrontEndOnPty, ALetterWithTheEighthBitIsAltOnlyInAMultiplexerWhereLettersAreKeys) {
  const std::string alt_l = keys::Extended(38);
  struct Case {
    bool in_tmux;
    KeyMode mode;
    std::string key;  // what "\u00EC" reads as
  };
  const Case cases[] = {
      {true, KeyMode::kNotes, alt_l},     // xterm's Alt+L, passed on by tmux
      {true, KeyMode::kText, "\x8D"},     // a name being typed: the letter
      {false, KeyMode::kNotes, "\x8D"},   // outside, Alt comes as Esc: the letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in_tmux) + " " + std::to_string(int(c.mode)));
    if (c.in_tmux) {
      setenv("TMUX", "/tmp/tmux-test/default,1,0", 1);
    } else {
      unsetenv("TMUX");
    }
    Open();
    unsetenv("TMUX");
    front_end_->SetKeyMode(c.mode);
    Type("\xC3\xAC");
    EXPECT_EQ(Printable(NextKey()), Printable(c.key));
    front_end_.reset();
  }
}

// What the demo program sends to a terminal of description `term` from its start until
// it ends: by "x" (`signal_number` 0) or by that signal once it is drawn.
std::string DemoOutput(const char* term, int signal_number) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 50;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("TMUX");
    execl(WAVELORN_TERMINAL_DEMO, WAVELORN_TERMINAL_DEMO, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string output;
  bool ended = false;
  bool asked = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{master, POLLIN, 0};
    if (poll(&readable, 1, 50) > 0) {
      char buffer[8192];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count > 0) {
        output.append(buffer, static_cast<size_t>(count));
      } else {
        ended = true;  // the demo and everything it started are gone
      }
    }
    if (!asked && output.find("Press x to end") != std::string::npos) {
      asked = true;
      if (signal_number == 0) {
        EXPECT_EQ(write(master, "x", 1), 1);
      } else {
        kill(child, signal_number);
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return output;
}

TEST(FrontEndModes, KeypadTransmitAndAltAsEscAreOnWhileRunningAndOffOnEveryWayOut) {
  struct Case {
    const char* term;
    std::string on;   // sent once the screen is entered
    std::string off;  // sent on the way out
  };
  const Case cases[] = {
      {"xterm", "\x1b[?1h\x1b=\x1b[?1036s\x1b[?1036h", "\x1b[?1l\x1b>\x1b[?1036r"},
      {"xterm-256color", "\x1b[?1h\x1b=\x1b[?1036s\x1b[?1036h", "\x1b[?1l\x1b>\x1b[?1036r"},
      // Not xterm's family: its keypad mode only, and nothing of xterm's meta mode.
      {"screen", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"},
  };
  for (const Case& c : cases) {
    for (int signal_number : {0, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.term) + " signal " + std::to_string(signal_number));
      const std::string output = DemoOutput(c.term, signal_number);
      const size_t on = output.find(c.on);
      ASSERT_NE(on, std::string::npos) << Printable(output.substr(0, 200));
      const size_t drawn = output.find("Press x to end");
      ASSERT_NE(drawn, std::string::npos);
      EXPECT_LT(on, drawn);
      const size_t off = output.find(c.off, drawn);
      EXPECT_NE(off, std::string::npos) << Printable(output.substr(drawn));
      if (std::string(c.term) == "screen") {
        EXPECT_EQ(output.find("1036"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace wavelorn::platform
