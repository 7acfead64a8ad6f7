// The demo program on the terminal front-end, run in a real pseudo-terminal under tmux:
// what it draws, the key codes it gets, and the terminal it leaves behind.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TerminalDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // The demo between two snapshots of the terminal's modes, and its exit status after.
  // The shell then stays: tmux marks a dead pane by scrolling it and hiding its cursor.
  static std::string DemoCommand(const TmuxSession& session) {
    const std::string dir = session.directory();
    return "ulimit -c 0; stty -a > " + dir + "/before.txt; " + Quoted(WAVELORN_TERMINAL_DEMO) +
           "; echo \"demo exit $?\"; stty -a > " + dir + "/after.txt; exec sleep 600";
  }

  // After the demo: normal screen, cursor on, keypad back in its normal mode, and the
  // line discipline exactly as it was.
  static void ExpectTerminalRestored(TmuxSession& session) {
    EXPECT_EQ(session.query("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"),
              "0 1 0 0");
    const std::string after = session.directory() + "/after.txt";
    ASSERT_TRUE(Eventually([&] { return !ReadFile(after).empty(); }));
    EXPECT_EQ(ReadFile(after), ReadFile(session.directory() + "/before.txt"));
  }

  TmuxSession tmux_;
};

TEST_F(TerminalDemo, DrawsItsScreenAndReadsKeysAsPcCodes) {
  ASSERT_TRUE(tmux_.start(DemoCommand(tmux_), 80, 50));
  ASSERT_TRUE(tmux_.wait_for_text("Press x to end")) << tmux_.capture();

  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_EQ(rows.size(), 50u) << tmux_.capture();
  EXPECT_EQ(
      rows[0], "\u2554" + std::string() + [] {
        std::string line;
        for (int i = 0; i < 30; ++i) line += "\u2550";
        return line;
      }() + "\u2557");
  EXPECT_EQ(rows[1], "\u2551   Wavelorn terminal demo     \u2551");
  EXPECT_EQ(rows[49], "Press x to end");
  // Keypad-transmit mode while it runs, so the keys send what the description lists.
  EXPECT_EQ(tmux_.query("#{keypad_cursor_flag} #{keypad_flag}"), "1 1");

  // Colour 14 on the redefined colour 1, and the redefined colour as a foreground: the
  // nearest of xterm's 256 colours, 227 (#ffff5f) and 27 (#005fff).
  const PaneCell title = tmux_.cell(2, 5);
  EXPECT_EQ(title.text, "W");
  EXPECT_EQ(title.foreground, "colour227");
  EXPECT_EQ(title.background, "colour27");
  EXPECT_EQ(tmux_.cell(5, 1).foreground, "colour27");
  EXPECT_EQ(tmux_.query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "4,11,1");

  // Blinking light red turns into its black background and back.
  EXPECT_TRUE(Eventually([&] { return tmux_.cell(6, 1).foreground == "colour16"; }, 3));
  EXPECT_TRUE(Eventually([&] { return tmux_.cell(6, 1).foreground == "colour203"; }, 3));

  struct Case {
    std::vector<std::string> keys;  // tmux key names
    std::string text;               // or typed text
    std::string shown;              // codes and shift flags, as the demo prints them
  };
  const Case cases[] = {
      {{"F1"}, "", "0 59 flags 00"},   {{"Escape"}, "", "27 flags 00"},
      {{"C-q"}, "", "17 flags 04"},    {{"M-l"}, "", "0 38 flags 08"},
      {{"Up"}, "", "0 72 flags 00"},   {{"C-c"}, "", "3 flags 04"},
      {{"C-s"}, "", "19 flags 04"},    {{"C-Left"}, "", "0 115 flags 04"},
      {{"S-F1"}, "", "0 84 flags 02"}, {{"F12"}, "", "0 134 flags 00"},
      {{"BSpace"}, "", "8 flags 00"},  {{"Enter"}, "", "13 flags 00"},
      {{}, "I", "73 flags 02"},        {{}, ")", "41 flags 02"},
      {{}, "\u00E9", "130 flags 00"},
  };
  int count = 0;
  for (const Case& c : cases) {
    if (c.keys.empty()) {
      tmux_.send_text(c.text);
    } else {
      tmux_.send_keys(c.keys);
    }
    const std::string expected = "#" + std::to_string(++count) + ": " + c.shown;
    EXPECT_TRUE(tmux_.wait_for_text(expected)) << expected << "\n" << tmux_.capture();
  }

  // A smaller and then a full-size window: the whole screen comes back.
  tmux_.resize(80, 30);
  EXPECT_TRUE(Eventually([&] { return Lines(tmux_.capture()).size() == 30; }));
  tmux_.resize(80, 50);
  EXPECT_TRUE(Eventually([&] {
    const auto now = Lines(tmux_.capture());
    return now.size() == 50 && now[1] == rows[1] && now[49] == "Press x to end";
  })) << tmux_.capture();

  tmux_.send_keys({"x"});
  ASSERT_TRUE(tmux_.wait_for_text("demo exit 0")) << tmux_.capture();
  const std::vector<std::string> after = Lines(tmux_.capture());
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[0], "Demo over.");
  EXPECT_EQ(after[1], "Green goodbye");
  EXPECT_EQ(after[2], "demo exit 0");
  EXPECT_EQ(tmux_.cell(2, 1).foreground, "default") << "the farewell is in the terminal's colours";
  ExpectTerminalRestored(tmux_);
}

TEST_F(TerminalDemo, RefusesATerminalSmallerThan80By50AndSaysWhy) {
  ASSERT_TRUE(tmux_.start(DemoCommand(tmux_), 80, 24));
  ASSERT_TRUE(tmux_.wait_for_text("demo exit 1")) << tmux_.capture();
  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], "This demo needs a screen of 80x50.");
  EXPECT_EQ(rows[1], "The terminal has 80x24.");
  ExpectTerminalRestored(tmux_);
}

TEST_F(TerminalDemo, SignalsAndCrashesThatEndTheProgramGiveTheTerminalBack) {
  const struct {
    int signal_number;      // sent to the demo, or
    const char* crash_key;  // the key that makes it fault
    const char* exit_text;  // empty: the status depends on who reports the crash
  } cases[] = {
      {SIGTERM, "", "demo exit 143"},
      {SIGHUP, "", "demo exit 129"},
      {SIGSEGV, "", ""},  // as kill sends it: no faulting instruction to return to
      {0, "!", ""},       // a genuine fault, which must not fault for ever
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal_number) + c.crash_key);
    TmuxSession session;
    ASSERT_TRUE(session.start(DemoCommand(session), 80, 50));
    ASSERT_TRUE(session.wait_for_text("Press x to end")) << session.capture();
    const std::vector<std::string> rows = Lines(session.capture());
    ASSERT_GE(rows.size(), 48u);
    ASSERT_EQ(rows[47].rfind("pid ", 0), 0u) << rows[47];
    if (c.signal_number != 0) {
      ASSERT_EQ(::kill(std::atoi(rows[47].c_str() + 4), c.signal_number), 0);
    } else {
      session.send_text(c.crash_key);
    }
    ASSERT_TRUE(session.wait_for_text(*c.exit_text ? c.exit_text : "demo exit"))
        << session.capture();
    ExpectTerminalRestored(session);
  }
}

TEST_F(TerminalDemo, ATrueColourTerminalShowsThePaletteExactlyWithoutADirectDescription) {
  // The normal case on Debian: the terminal says it takes 24-bit colour, and no
  // "-direct" description is installed.
  ASSERT_TRUE(tmux_.start("env COLORTERM=truecolor " + Quoted(WAVELORN_TERMINAL_DEMO), 80, 50));
  ASSERT_TRUE(tmux_.wait_for_text("Press x to end")) << tmux_.capture();
  // DAC values 10, 20, 63 and the default 63, 63, 21, scaled to 8 bits.
  EXPECT_EQ(tmux_.cell(5, 1).foreground, "#2851ff");
  EXPECT_EQ(tmux_.cell(2, 5).foreground, "#ffff55");
  EXPECT_EQ(tmux_.cell(2, 5).background, "#2851ff");
  EXPECT_EQ(tmux_.cell(1, 1).background, "#000000");
  tmux_.send_keys({"x"});
}

}  // namespace
}  // namespace wavelorn::testing
