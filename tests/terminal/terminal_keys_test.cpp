// The keys terminals deliver in their own ways, with the real program under the
// descriptions users meet most (xterm's Debian default, GNU screen, the Linux console):
// insert and delete in all channels where the terminal keeps Shift+Ins and types
// Shift+0 as ")", and Alt with a letter sent as Esc first or with the eighth bit set.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "song/hsc_file.h"
#include "song/song.h"
#include "tests/support/song_file.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A song whose instrument 0 sounds, so that the library takes it.
void WriteSongWithAnInstrument(const std::string& path) {
  auto song = std::make_unique<song::Song>();
  song->OrderList.fill(255);
  song->OrderList[0] = 0;
  song->InstrumentTable[0] = {0x21, 0x21, 0x10, 0x10, 0xF2, 0xF2, 0x44, 0x44, 0x01, 0, 0, 0};
  WriteSongAt(path, *song);
}

class TerminalKeys : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  bool Start(const std::string& arguments = "") {
    const std::string command = "cd " + Quoted(tmux_.directory()) +
                                " && env -u COLORTERM SDL_AUDIODRIVER=dummy TERM=" + GetParam() +
                                " " + Quoted(WAVELORN_PROGRAM) + " " + arguments +
                                "; echo \"PROMPT $?\"; exec sleep 600";
    return tmux_.start(command, 80, 50) && tmux_.wait_for_text("QUIT (CTRL-Q)");
  }

  // The pattern line (0-31 on screen) whose channel-1 note is C-3, or -1.
  int LineOfTheNote() {
    const std::vector<std::string> rows = Lines(tmux_.capture());
    for (int line = 0; line < 32; ++line) {
      const size_t row = static_cast<size_t>(7 + line);
      if (row < rows.size() && rows[row].find("\u2502C-3") != std::string::npos) return line;
    }
    return -1;
  }

  std::string Cursor() { return tmux_.query("#{cursor_x} #{cursor_y}"); }

  TmuxSession tmux_;
};

TEST_P(TerminalKeys, InsertAndDeleteInAllChannelsWithTheKeysATerminalDelivers) {
  ASSERT_TRUE(Start()) << tmux_.capture();
  tmux_.send_keys({"F2"});
  ASSERT_TRUE(tmux_.wait_for_text("P A T T E R N")) << tmux_.capture();
  tmux_.send_keys({"q"});  // C-3 in channel 1, row 0; the cursor goes down a row
  ASSERT_TRUE(Eventually([&] { return LineOfTheNote() == 0; })) << tmux_.capture();
  tmux_.send_keys({"Up"});
  tmux_.send_keys({"Right"});
  tmux_.send_keys({"Right"});
  // On row 0 of channel 2: a key that moves channel 1's note works in all channels.
  ASSERT_TRUE(Eventually([&] { return Cursor() == "15 7"; })) << Cursor();
  const struct {
    std::vector<std::string> keys;  // by tmux's names
    std::string text;               // or typed as it stands
    int line;                       // where channel 1's note is afterwards
  } steps[] = {
      {{}, ")", 1},          // Shift+0 as every terminal types it
      {{"S-IC"}, "", 2},     // Shift+Ins where the terminal passes it on
      {{"C-IC"}, "", 3},     // Ctrl+Ins
      {{"M-IC"}, "", 4},     // Alt+Ins
      {{}, ">", 3},          // Shift+. as every terminal types it
      {{"S-DC"}, "", 2},     // Shift+Del
      {{"IC"}, "", 2},       // Ins alone: channel 2 only
      {{"DC"}, "", 2},       // Del alone: channel 2 only
      {{}, "0", 2},          // and 0 is still a note key: nothing in channel 1
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text + (step.keys.empty() ? "" : step.keys[0]));
    if (step.keys.empty()) {
      tmux_.send_text(step.text);
    } else {
      tmux_.send_keys(step.keys);
    }
    EXPECT_TRUE(Eventually([&] { return LineOfTheNote() == step.line; }, 3)) << tmux_.capture();
    tmux_.send_keys({"Home"});
    ASSERT_TRUE(Eventually([&] { return Cursor() == "15 7"; })) << Cursor();
  }
}

TEST_P(TerminalKeys, AltLAndAltSInTheInstrumentScreensSentAsEscOrWithTheEighthBit) {
  WriteSongWithAnInstrument(tmux_.directory() + "/TUNE.HSC");
  ASSERT_TRUE(Start("TUNE.HSC")) << tmux_.capture();
  tmux_.send_keys({"F3"});
  ASSERT_TRUE(tmux_.wait_for_text("Instruments Editor")) << tmux_.capture();
  // Alt+S: xterm with the eighth bit (U+00F3), as tmux and screen inside it pass it on.
  tmux_.send_text("\u00F3");
  ASSERT_TRUE(tmux_.wait_for_text("INSTRUMENT IS SAVED IN BANK FILE.")) << tmux_.capture();
  tmux_.send_keys({"Space"});
  ASSERT_TRUE(Eventually(
      [&] { return tmux_.capture().find("SAVED IN BANK") == std::string::npos; }, 3));
  // Alt+S as Esc and "s": the library has it already.
  tmux_.send_keys({"M-s"});
  ASSERT_TRUE(tmux_.wait_for_text("INSTRUMENT ALREADY EXIST IN BANK!!")) << tmux_.capture();
  tmux_.send_keys({"Space"});
  ASSERT_TRUE(Eventually(
      [&] { return tmux_.capture().find("ALREADY EXIST") == std::string::npos; }, 3));
  // Alt+L in both forms opens the library's list.
  for (const bool eighth_bit : {true, false}) {
    SCOPED_TRACE(eighth_bit ? "U+00EC" : "Esc l");
    if (eighth_bit) {
      tmux_.send_text("\u00EC");
    } else {
      tmux_.send_keys({"M-l"});
    }
    ASSERT_TRUE(tmux_.wait_for_text("\u2554")) << tmux_.capture();  // the list's frame
    EXPECT_NE(tmux_.capture().find("  1 Unnamed"), std::string::npos) << tmux_.capture();
    tmux_.send_keys({"Escape"});
    ASSERT_TRUE(
        Eventually([&] { return tmux_.capture().find("\u2554") == std::string::npos; }, 3))
        << tmux_.capture();
  }
  std::ifstream library(tmux_.directory() + "/WAVELORN.BNK", std::ios::binary);
  EXPECT_TRUE(library.good()) << "the library file was written";
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKeys, ::testing::Values("xterm", "screen", "linux"));

}  // namespace
}  // namespace wavelorn::testing
