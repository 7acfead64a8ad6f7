// Blocks through a real terminal: a 16-row phrase marked with Shift+Down, copied with
// Alt+C, pasted into another pattern with Alt+V and transposed there with Alt+Q, then
// saved, with the program in tmux under xterm-256color and other terminal types. And a
// quit with unsaved changes, which writes the song and says where.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "song/song.h"
#include "tests/support/case_names.h"
#include "tests/support/song_file.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

constexpr int kPhraseRows = 16;
constexpr int kFirstNote = 25;  // C-3, then a semitone a row

void WritePhrase(const std::string& path) {
  auto song = std::make_unique<song::Song>();
  // Both patterns in the sequence, so that a save writes both.
  song->OrderList.fill(song::kEndOfSequence);
  song->OrderList[0] = 0;
  song->OrderList[1] = 1;
  for (int row = 0; row < kPhraseRows; ++row) {
    song->Patterns[0][song::CellOffset(row, 0)] = static_cast<uint8_t>(kFirstNote + row);
    song->Patterns[0][song::CellOffset(row, 0) + 1] = static_cast<uint8_t>(0xA0 + row % 16);
  }
  WriteSongAt(path, *song);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BlocksInTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(BlocksInTerminal, APhraseCopiedIntoAnotherPatternAndTransposed) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  const std::string& dir = tmux.directory();
  WritePhrase(dir + "/phrase.hsc");
  ASSERT_TRUE(tmux.start("cd '" + dir + "' && env TERM=" + GetParam() + " SDL_AUDIODRIVER=dummy " +
                             WAVELORN_PROGRAM + " phrase.hsc; exec sleep 600",
                         80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  tmux.send_keys({"F2"});
  ASSERT_TRUE(tmux.wait_for_text("Pattern #0")) << tmux.capture();
  const auto note_at = [&](int line) {
    return tmux.cell(8 + line, 9).text + tmux.cell(8 + line, 10).text + tmux.cell(8 + line, 11).text;
  };
  ASSERT_TRUE(Eventually([&] { return note_at(0) == "C-3"; })) << tmux.capture();
  const std::string plain_background = tmux.cell(8, 9).background;

  // A key at a time: the editor drops keys that arrive while it redraws the pattern.
  for (int row = 1; row < kPhraseRows; ++row) {
    tmux.send_keys({"S-Down"});
    ASSERT_TRUE(Eventually([&] { return tmux.cell(8 + row, 9).background != plain_background; }))
        << "row " << row << " marked:\n"
        << tmux.capture();
  }
  ASSERT_TRUE(Eventually([&] {
    return tmux.cell(8 + kPhraseRows - 1, 9).background != plain_background &&
           tmux.cell(8 + kPhraseRows, 9).background == plain_background;
  })) << "the 16 rows are marked:\n"
      << tmux.capture();
  const std::string marked_background = tmux.cell(8, 14).background;
  EXPECT_NE(marked_background, plain_background);
  EXPECT_EQ(tmux.cell(8, 16).background, plain_background) << "channel 02 is not marked";

  tmux.send_keys({"M-c"});
  tmux.send_keys({"+"});
  ASSERT_TRUE(tmux.wait_for_text("Pattern #1")) << tmux.capture();
  tmux.send_keys({"Home"});
  ASSERT_TRUE(Eventually([&] { return tmux.query("#{cursor_y}") == "7"; })) << tmux.capture();
  tmux.send_keys({"M-v"});
  ASSERT_TRUE(Eventually([&] { return note_at(kPhraseRows - 1) == "D#4"; })) << tmux.capture();
  EXPECT_EQ(tmux.cell(8, 9).background, marked_background) << "the pasted phrase is marked";
  tmux.send_keys({"M-q"});
  ASSERT_TRUE(Eventually([&] { return note_at(0) == "C#3"; })) << tmux.capture();
  EXPECT_EQ(note_at(kPhraseRows - 1), "E-4");
  EXPECT_EQ(note_at(kPhraseRows), "···") << "the row below the phrase stays empty";

  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  tmux.send_keys({"C-s"});
  ASSERT_TRUE(tmux.wait_for_text("File:")) << tmux.capture();
  // The field offers the loaded song's name: "phrase.hsc" becomes "moved".
  for (size_t i = 0; i < std::string("phrase.hsc").size(); ++i) tmux.send_keys({"BSpace"});
  tmux.send_text("moved");
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Save complete.")) << tmux.capture();
  tmux.send_keys({"Space"});
  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn")) << tmux.capture();
  tmux.send_keys({"y"});
  ASSERT_TRUE(tmux.wait_for_text("Thank you for using Wavelorn")) << tmux.capture();

  const std::vector<uint8_t> saved = ReadFile(dir + "/moved.HSC");
  ASSERT_GE(saved.size(), 1587u + 2 * 1152u) << "saved with .HSC added, two patterns";
  auto song = std::make_unique<song::Song>();
  song::ReadSongFile(*song, saved);
  for (int row = 0; row < kPhraseRows; ++row) {
    const uint8_t* from = &song->Patterns[0][song::CellOffset(row, 0)];
    const uint8_t* to = &song->Patterns[1][song::CellOffset(row, 0)];
    EXPECT_EQ(from[0], kFirstNote + row) << row;
    EXPECT_EQ(to[0], kFirstNote + row + 1) << "a semitone up: " << row;
    EXPECT_EQ(to[1], from[1]) << "effect bytes as copied: " << row;
  }
}

// Quitting with a change nobody saved: the song is written to the recovery folder, and
// the line after the farewell says where.
TEST(QuitInTerminal, AChangedSongIsWrittenAndTheFarewellSaysWhere) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux not installed";
  TmuxSession tmux;
  const std::string& dir = tmux.directory();
  ASSERT_TRUE(tmux.start("cd '" + dir + "' && env SDL_AUDIODRIVER=dummy " + WAVELORN_PROGRAM +
                             "; exec sleep 600",
                         80, 50));
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  tmux.send_keys({"F2"});
  ASSERT_TRUE(tmux.wait_for_text("Pattern #0")) << tmux.capture();
  tmux.send_keys({"q"});
  ASSERT_TRUE(Eventually([&] { return tmux.cell(8, 9).text == "C"; })) << tmux.capture();
  tmux.send_keys({"Escape"});
  ASSERT_TRUE(tmux.wait_for_text("QUIT (CTRL-Q)")) << tmux.capture();
  tmux.send_keys({"C-q"});
  ASSERT_TRUE(tmux.wait_for_text("Quit Wavelorn")) << tmux.capture();
  tmux.send_keys({"y"});
  ASSERT_TRUE(tmux.wait_for_text("they were written to")) << tmux.capture();

  const std::string folder = dir + "/state/wavelorn";
  std::vector<std::string> copies;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    copies.push_back(entry.path().filename());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(copies[0].starts_with("untitled-") && copies[0].ends_with("-ended.hsc"))
      << copies[0];
  const std::string screen = tmux.capture();
  EXPECT_LT(screen.find("Thank you for using Wavelorn"), screen.find("they were written to"))
      << screen;
  // The pane may wrap a long path: read it back without the line breaks.
  std::string unwrapped;
  for (char ch : screen.substr(screen.find("they were written to")))
    if (ch != '\n') unwrapped += ch;
  EXPECT_NE(unwrapped.find(folder + "/" + copies[0]), std::string::npos) << screen;
  auto song = std::make_unique<song::Song>();
  song::ReadSongFile(*song, ReadFile(folder + "/" + copies[0]));
  EXPECT_EQ(song->Patterns[0][0], 25) << "C-3, the note typed";
}

// The mark must stay apart from the plain cells in 256 colours and in the 8 of the
// linux console.
INSTANTIATE_TEST_SUITE_P(Terminals, BlocksInTerminal,
                         ::testing::Values("xterm-256color", "screen", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return CaseIdentifier(param.param);
                         });

}  // namespace
}  // namespace wavelorn::testing
