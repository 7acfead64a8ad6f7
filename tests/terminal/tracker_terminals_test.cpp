// The real program in a real pseudo-terminal under tmux, with the terminal descriptions
// users run it under: what shows, which keys arrive, which colours come out, and what
// the terminal holds after the program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class TrackerTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // The tracker in the session's directory under `environment` (such as "TERM=linux"),
  // then a marker where the shell's prompt would come. No sound card on a test machine;
  // nothing of the caller's colour claims.
  bool Start(const std::string& environment, int cols = 80, int rows = 50) {
    const std::string command = "cd " + Quoted(tmux_.directory()) +
                                " && env -u COLORTERM -u WAVELORN_COLOURS SDL_AUDIODRIVER=dummy " +
                                environment + " " + Quoted(WAVELORN_PROGRAM) +
                                "; echo \"PROMPT $?\"; exec sleep 600";
    return tmux_.start(command, cols, rows);
  }

  bool WaitForMenu() { return tmux_.wait_for_text("QUIT (CTRL-Q)"); }

  std::string Cursor() { return tmux_.query("#{cursor_flag} #{cursor_x} #{cursor_y}"); }

  // Sends keys and waits until the pane shows `text`.
  bool Keys(const std::vector<std::string>& keys, const std::string& text) {
    tmux_.send_keys(keys);
    return tmux_.wait_for_text(text);
  }

  void Quit() {
    ASSERT_TRUE(Keys({"C-q"}, "Quit Wavelorn 2.0 ?")) << tmux_.capture();
    ASSERT_TRUE(Keys({"y"}, "PROMPT 0")) << tmux_.capture();
  }

  TmuxSession tmux_;
};

class EveryTerminal : public TrackerTerminal, public ::testing::WithParamInterface<const char*> {};

// Regression: under tmux-256color and screen the pattern editor's cursor never showed;
// under xterm-256color in tmux, Home and End (sent as "CSI 1~" and "CSI 4~") closed the
// editor as Esc would.
TEST_P(EveryTerminal, TheCursorShowsKeysArriveAndThePromptComesRightBelowTheFarewell) {
  ASSERT_TRUE(Start(std::string("TERM=") + GetParam())) << tmux_.capture();
  ASSERT_TRUE(WaitForMenu()) << tmux_.capture();
  EXPECT_TRUE(Eventually([&] { return Cursor().substr(0, 1) == "0"; }))
      << "the menu hides the cursor";

  ASSERT_TRUE(Keys({"F2"}, "P A T T E R N   E D I T O R")) << tmux_.capture();
  EXPECT_TRUE(Eventually([&] { return Cursor() == "1 8 7"; })) << Cursor();
  const std::string editor = tmux_.capture();
  // End and Home in the pattern and in the order column, and back, one at a time: the
  // pattern display lets each cell it draws use up a waiting key.
  const std::pair<const char*, const char*> steps[] = {
      {"End", "1 8 38"},  {"Home", "1 8 7"},  {"Tab", "1 78 7"},
      {"End", "1 78 31"}, {"Home", "1 78 7"}, {"Tab", "1 8 7"},
  };
  for (const auto& [key, cursor] : steps) {
    tmux_.send_keys({key});
    EXPECT_TRUE(Eventually([&] { return Cursor() == cursor; })) << key << ": " << Cursor();
  }
  EXPECT_EQ(tmux_.capture(), editor) << "no key turned into a note or closed the editor";

  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(Eventually([&] { return tmux_.capture().find("EDITOR") == std::string::npos; }));
  EXPECT_TRUE(Eventually([&] { return Cursor().substr(0, 1) == "0"; }));

  Quit();
  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows[0], "Thank you for using Wavelorn version 2.0");
  EXPECT_EQ(rows[1], "If you wish to contact me, here are my email adresses:");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "PROMPT 0");
  EXPECT_EQ(tmux_.query("#{alternate_on} #{cursor_flag}"), "0 1");
}

INSTANTIATE_TEST_SUITE_P(Terms, EveryTerminal,
                         ::testing::Values("tmux-256color", "screen", "screen-256color",
                                           "xterm-256color", "linux"),
                         [](const auto& test) {
                           std::string name = test.param;
                           std::erase(name, '-');
                           return name;
                         });

// The menu's highlight, 14 on the redefined colour 1, and the status line's colour 2
// against the message frame's colour 4.
struct Colours {
  std::string highlight_foreground;
  std::string highlight_background;
};

Colours MenuColours(TmuxSession& tmux) {
  const PaneCell highlight = tmux.cell(16, 27);
  return {highlight.foreground + (highlight.bold ? " bold" : ""), highlight.background};
}

TEST_F(TrackerTerminal, ColoursComeOutAsTheTerminalCanShowThemAndStayApart) {
  struct Case {
    const char* environment;
    const char* highlight_foreground;
    const char* highlight_background;
  };
  const Case cases[] = {
      // Claimed 24-bit colour with no direct-colour description: the palette exactly.
      {"TERM=xterm-256color COLORTERM=truecolor", "#ffff55", "#8e5151"},
      {"TERM=tmux-256color WAVELORN_COLOURS=24bit", "#ffff55", "#8e5151"},
      {"TERM=xterm-256color", "colour227", "colour95"},
      // Regression: 8 colours gave yellow on yellow (colour 1 was matched to VGA brown).
      {"TERM=xterm", "colour3 bold", "colour1"},
      {"TERM=xterm-256color WAVELORN_COLOURS=16", "colour11", "colour1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    ASSERT_TRUE(Start(c.environment));
    ASSERT_TRUE(WaitForMenu()) << tmux_.capture();
    const Colours colours = MenuColours(tmux_);
    EXPECT_EQ(colours.highlight_foreground, c.highlight_foreground);
    EXPECT_EQ(colours.highlight_background, c.highlight_background);
    tmux_.kill();
  }

  // Regression: colours 2 and 4 both became grey 237 in 256 colours.
  ASSERT_TRUE(Start("TERM=xterm-256color"));
  ASSERT_TRUE(WaitForMenu());
  const std::string entry_background = tmux_.cell(17, 27).background;  // 7 on 2
  ASSERT_TRUE(Keys({"C-q"}, "Quit Wavelorn 2.0 ?"));
  const std::string frame_background = tmux_.cell(24, 25).background;  // 12 on 4
  EXPECT_NE(entry_background, frame_background);
  tmux_.send_keys({"n"});
}

TEST_F(TrackerTerminal, NamesShowAsTheyAreAndSaveUnderTheirWholeHostName) {
  const std::string unicode = "\u00DCn\u00EFc\u00F8d\u00E9_\u266A.hsc";
  const std::string latin1 = "latin1_\xE9.hsc";
  for (const std::string& name : {unicode, latin1}) {
    std::ofstream(tmux_.directory() + "/" + name) << "";
  }
  ASSERT_TRUE(Start("TERM=xterm-256color"));
  ASSERT_TRUE(WaitForMenu()) << tmux_.capture();
  ASSERT_TRUE(Keys({"F9"}, "Path:")) << tmux_.capture();
  // Listed by name: the cut name keeps its extension; ø is not in code page 437.
  EXPECT_NE(tmux_.capture().find(" \u00DCn\u00EFc?d\u00E9~.hsc "), std::string::npos)
      << tmux_.capture();
  EXPECT_NE(tmux_.capture().find(" latin1_?.hsc "), std::string::npos) << tmux_.capture();
  tmux_.send_keys({"Down"});
  ASSERT_TRUE(Keys({"Enter"}, "Current filename:")) << tmux_.capture();
  EXPECT_TRUE(tmux_.wait_for_text("Current filename:\u00DCn\u00EFc?d\u00E9_\u266A.hs"))
      << tmux_.capture();

  // The save field offers the name as it shows; saved untouched, it is the same file.
  ASSERT_TRUE(Keys({"C-s"}, "File:")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("\u00DCn\u00EFc?d\u00E9_\u266A.hsc"), std::string::npos);
  ASSERT_TRUE(Keys({"Enter"}, "Save complete.")) << tmux_.capture();
  tmux_.send_keys({"Enter"});
  EXPECT_GT(std::filesystem::file_size(tmux_.directory() + "/" + unicode), 0u);

  // A typed é is stored as UTF-8.
  ASSERT_TRUE(Keys({"C-s"}, "File:")) << tmux_.capture();
  for (int i = 0; i < 13; ++i) tmux_.send_keys({"BSpace"});
  tmux_.send_text("\u00E9t\u00E9.hsc");
  ASSERT_TRUE(Keys({"Enter"}, "Save complete.")) << tmux_.capture();
  tmux_.send_keys({"Enter"});
  EXPECT_TRUE(std::filesystem::exists(tmux_.directory() + "/\u00E9t\u00E9.hsc"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmux_.directory()))
    ++files;
  EXPECT_EQ(files, 5u) << "the two songs, the new one, the library and tmux's configuration";
}

TEST_F(TrackerTerminal, TheGeneralHandlersMessageStaysOnTheRestoredTerminalWithTheFile) {
  ASSERT_EQ(mkdir((tmux_.directory() + "/WAVELORN.BNK").c_str(), 0755), 0);
  ASSERT_TRUE(Start("TERM=xterm-256color"));
  ASSERT_TRUE(tmux_.wait_for_text("Press any key to return to operating system."))
      << tmux_.capture();
  ASSERT_TRUE(Keys({"Enter"}, "PROMPT 1")) << tmux_.capture();
  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Unknown error occured, number 75 (WAVELORN.BNK)");
  EXPECT_EQ(rows[1], "PROMPT 1");
}

TEST_F(TrackerTerminal, TerminalsItCannotUseAreRefusedInASentence) {
  ASSERT_TRUE(Start("TERM=dumb"));
  ASSERT_TRUE(tmux_.wait_for_text("PROMPT 1")) << tmux_.capture();
  EXPECT_NE(tmux_.capture().find("cannot place its cursor"), std::string::npos) << tmux_.capture();
  tmux_.kill();

  // Too small at the start: refused with the size, and no word about sound.
  ASSERT_TRUE(Start("TERM=xterm-256color SDL_AUDIODRIVER=none", 80, 30));
  ASSERT_TRUE(tmux_.wait_for_text("PROMPT 1")) << tmux_.capture();
  const std::string refusal = tmux_.capture();
  EXPECT_NE(refusal.find("at least 80x50; this one is 80x30."), std::string::npos) << refusal;
  EXPECT_EQ(refusal.find("sound"), std::string::npos) << refusal;
}

TEST_F(TrackerTerminal, AWindowMadeTooSmallAsksForMoreRoomAndGetsItsPictureBack) {
  ASSERT_TRUE(Start("TERM=tmux-256color"));
  ASSERT_TRUE(WaitForMenu()) << tmux_.capture();
  const std::string menu = tmux_.capture();
  tmux_.resize(70, 30);
  ASSERT_TRUE(tmux_.wait_for_text("Please make the window at least 80x50 (it is 70x30)."))
      << tmux_.capture();
  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_GE(rows.size(), 15u);
  const std::string line = "Please make the window at least 80x50 (it is 70x30).";
  EXPECT_EQ(rows[14], std::string((70 - line.size()) / 2, ' ') + line) << "centred";
  for (size_t row = 0; row < rows.size(); ++row) {
    if (row == 14) continue;
    EXPECT_EQ(rows[row], "") << "row " << row + 1;
  }
  tmux_.resize(80, 50);
  EXPECT_TRUE(Eventually([&] { return tmux_.capture() == menu; })) << tmux_.capture();
}

TEST_F(TrackerTerminal, InsideATmuxThatHoldsEscTheLastLinesSayHowToShortenItAndEscStillWorks) {
  const std::string command = "tmux set -sg escape-time 500; cd " + Quoted(tmux_.directory()) +
                              " && env -u COLORTERM SDL_AUDIODRIVER=dummy " +
                              Quoted(WAVELORN_PROGRAM) + "; echo \"PROMPT $?\"; exec sleep 600";
  ASSERT_TRUE(tmux_.start(command, 80, 50));
  ASSERT_TRUE(WaitForMenu()) << tmux_.capture();
  ASSERT_TRUE(Keys({"F2"}, "P A T T E R N")) << tmux_.capture();
  tmux_.send_keys({"Escape"});
  ASSERT_TRUE(Eventually([&] { return tmux_.capture().find("P A T T E R N") == std::string::npos; }))
      << "Esc closes the editor as before";
  Quit();
  const std::vector<std::string> rows = Lines(tmux_.capture());
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(rows[0], "Thank you for using Wavelorn version 2.0");
  EXPECT_EQ(rows[5], "tmux takes Esc and a key typed within 500 ms after it as Alt with that key.");
  EXPECT_EQ(rows[6], "For an Esc of its own: tmux set -sg escape-time 10");
  EXPECT_EQ(rows[7], "(and the line set -sg escape-time 10 in ~/.tmux.conf to keep it).");
  EXPECT_EQ(rows[8], "PROMPT 0");
}

}  // namespace
}  // namespace wavelorn::testing
