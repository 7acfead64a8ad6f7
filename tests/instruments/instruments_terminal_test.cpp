// The real program in a real pseudo-terminal: an instrument designed in the register
// editor, saved into the library and found in the library browser, and the library
// file it leaves on disk; a sound taken from an instrument file with Alt+I.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "tests/banks/instrument_files.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

// Polls until the cell shows `text`, as long as the program may take to draw it.
bool WaitForCell(TmuxSession& tmux, int row, int column, const std::string& text) {
  // The searched text is one the program does not draw, so this call is only a pause between two
  // looks at the screen, ended by its timeout. After 200 looks the caller gets false and prints
  // the capture.
  for (int tries = 0; tries < 200; ++tries) {
    if (tmux.cell(row, column).text == text) return true;
    tmux.wait_for_text("never shown", 0.05);
  }
  return false;
}

// Needed wherever a screen must close before the next key: waiting for a text can show that
// something appeared, not that it left. The text must occur nowhere else on the screen, since the
// whole capture is searched.
bool WaitUntilGone(TmuxSession& tmux, const std::string& text) {
  for (int tries = 0; tries < 200; ++tries) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    tmux.wait_for_text("never shown", 0.05);
  }
  return false;
}

TEST(InstrumentsInTerminal, DesignSaveInTheLibraryAndFindItThere) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  // Started in the session's scratch directory, where the library file is made.
  ASSERT_TRUE(tmux.start("cd '" + tmux.directory() + "' && env SDL_AUDIODRIVER=dummy " +
                             WAVELORN_PROGRAM + " --tui; exec sleep 600",
                         80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();

  tmux.send_keys({"F3"});
  ASSERT_TRUE(tmux.wait_for_text("**Instruments Editor**")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("ALT-L Load from bank  ALT-S Save in bank"), std::string::npos);

  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Signed slide [0-255]")) << tmux.capture();
  // The value starts at column 42, and OFF and ON share their first letter. Column 43 is the first
  // cell that tells them apart, so the wait after "+" looks there for the F to become an N.
  EXPECT_EQ(tmux.cell(12, 42).text + tmux.cell(12, 43).text, "OF");
  EXPECT_EQ(tmux.cell(12, 18).text, "→") << "the arrow on the first parameter";
  tmux.send_keys({"+"});
  ASSERT_TRUE(WaitForCell(tmux, 12, 43, "N")) << tmux.capture();
  // The bar covers the ten columns 46 to 55, so a filled last cell means that all of it is filled.
  EXPECT_EQ(tmux.cell(12, 55).text, "═") << "a full bar for a switch that is on";

  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for_text("**Instruments Editor**")) << tmux.capture();
  ASSERT_TRUE(tmux.wait_for_text("Description unknown")) << tmux.capture();
  tmux.send_keys({"M-s"});
  ASSERT_TRUE(tmux.wait_for_text("INSTRUMENT IS SAVED IN BANK FILE.")) << tmux.capture();
  // The message stays until a key is pressed. It must be gone before F4 is sent, or F4 could be
  // taken as that key instead of opening the library.
  tmux.send_keys({"x"});
  ASSERT_TRUE(WaitUntilGone(tmux, "INSTRUMENT IS SAVED")) << tmux.capture();

  tmux.send_keys({"F4"});
  ASSERT_TRUE(tmux.wait_for_text("**Instruments Library**")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Instruments: 1"), std::string::npos) << tmux.capture();
  EXPECT_NE(tmux.capture().find("  1 Unnamed"), std::string::npos) << tmux.capture();
  // Row 15 holds the selected entry and row 16 the line below it. Comparing the two backgrounds
  // shows the highlight without fixing its colour.
  EXPECT_NE(tmux.cell(15, 34).background, tmux.cell(16, 34).background) << "highlighted";

  tmux.send_keys({"Escape"});
  ASSERT_TRUE(WaitUntilGone(tmux, "**Instruments Library**")) << tmux.capture();
  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn 2.0 ?")) << tmux.capture();
  tmux.send_keys({"y"});
  // The sleep started behind the program keeps the pane open after the program has ended, so its
  // farewell can still be captured. The library file is read only after this point.
  ASSERT_TRUE(tmux.wait_for_text("Thank you for using Wavelorn")) << tmux.capture();

  std::ifstream in(tmux.directory() + "/WAVELORN.BNK", std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // 2 bytes of count, 15 of name and 12 of sound make 29. A file that could not be opened gives an
  // empty vector and stops the test here, before any byte is indexed.
  ASSERT_EQ(file.size(), 29u) << "the count and one entry";
  // The count is stored low byte first: one entry is 1, 0.
  EXPECT_EQ(file[0], 1);
  EXPECT_EQ(file[1], 0);
  // The name is filled with blanks to 15 characters, 7 letters and 8 blanks here, so the sound
  // starts at byte 17.
  EXPECT_EQ(std::string(file.begin() + 2, file.begin() + 17), "Unnamed        ");
  const std::vector<uint8_t> sound(file.begin() + 17, file.end());
  EXPECT_EQ(sound, (std::vector<uint8_t>{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      << "the modulator's AM switched on, nothing else";
}

// Alt+I reaches the editor as the terminal sends it, under the terminals musicians use.
TEST(InstrumentsInTerminal, AltITakesASoundFromAnInstrumentFile) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  // Each terminal type gets a session of its own, and the type is put in front of the captured
  // screen to tell which pass failed.
  for (const char* term : {"xterm-256color", "screen-256color", "linux"}) {
    TmuxSession tmux;
    // An OPLI file of one sound, "Flute".
    OplData flute;
    flute.feedback1 = 0x08;
    flute.carrier1 = {0x61, 0x00, 0x65, 0x1A, 0x00};
    flute.modulator1 = {0xA1, 0x5C, 0x60, 0x88, 0x00};
    const Bytes opli = OpliFile(flute, "Flute");
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the program starts.
    std::ofstream(tmux.directory() + "/flute.opli", std::ios::binary)
        .write(reinterpret_cast<const char*>(opli.data()),
               static_cast<std::streamsize>(opli.size()));
    ASSERT_TRUE(tmux.start("cd '" + tmux.directory() + "' && env TERM=" + term +
                               " SDL_AUDIODRIVER=dummy " + WAVELORN_PROGRAM +
                               " --tui; exec sleep 600",
                           80, 50));
    ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << term << tmux.capture();
    tmux.send_keys({"F3"});
    ASSERT_TRUE(tmux.wait_for_text("**Instruments Editor**")) << term << tmux.capture();
    tmux.send_keys({"M-i"});
    ASSERT_TRUE(tmux.wait_for_text("flute.opli")) << term << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("flute.opli: OPLI instrument, 1 entry")) << term
                                                                           << tmux.capture();
    // The first Enter opened the file and listed its entries; this one takes the only entry and
    // returns to the editor.
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(WaitUntilGone(tmux, "OPLI instrument")) << term << tmux.capture();
    ASSERT_TRUE(tmux.wait_for_text("Description unknown")) << term << tmux.capture();
    tmux.send_keys({"Escape"});
    // The quit key is sent only once the editor has closed.
    ASSERT_TRUE(WaitUntilGone(tmux, "**Instruments Editor**")) << term << tmux.capture();
    tmux.send_keys({"C-q"});
    ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn 2.0 ?")) << term << tmux.capture();
    tmux.send_keys({"y"});
    ASSERT_TRUE(tmux.wait_for_text("Thank you for using Wavelorn")) << term << tmux.capture();
  }
}

}  // namespace
}  // namespace wavelorn::testing
