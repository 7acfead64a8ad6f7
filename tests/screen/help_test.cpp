// Alt+H on every screen: the screen's help over it, taking no key but Esc and Alt+H,
// the song playing on, and the screen back cell for cell afterwards. The README's
// "Keys" section holds the same tables.

#include "tracker/screen/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/patterns/editor_script.h"
#include "tests/support/screen_picture.h"
#include "tests/support/session.h"
#include "tracker/instruments/naming.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
using screen::HelpPage;

// Drives scripted sessions and reads the host's screen back, then checks the help pages as plain
// data. Press and Then queue keys and checks, and nothing of them happens until Run works through
// the queue in order. In the parameterised test a Screen's keys lead to the screen under test,
// HelpFor(page) gives the texts to expect, and the picture taken before opening is compared after
// closing. The two data tests need no session: one measures each line of the pages, the other
// turns them into Markdown and looks for it in the README.
struct Screen {
  const char* name;
  std::vector<std::string> keys;  // from the main menu
  HelpPage page;
  std::string open_line;  // what the help's first line says is open, if anything
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be reported as the raw bytes of the struct.
void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

class HelpOnEveryScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(HelpOnEveryScreen, OpensOverTheScreenTakesNoOtherKeyAndPutsItAllBack) {
  const Screen& c = GetParam();
  Session s;
  // Queued ahead of the navigation keys, so library entry 1 already exists when F4 and Enter open
  // it. The expected open line names it "Bell".
  s.keys().Then([&] {
    s.tracker.bank.BankCount = 1;
    s.tracker.bank.BankInstruments[1] = {1, 1, 0, 0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0};
    s.tracker.bank.BankNames[1] = "Bell           ";
    instruments::NameInstruments(s.tracker);
  });
  for (const std::string& key : c.keys) Press(s, key);
  // Filled in by a script step during Run and compared by later steps, so these stand at test
  // scope and not inside a lambda.
  ScreenShot before;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
  s.keys().Then([&] {
    before = TakeScreenShot(s.host);
    cursor_row = s.host.screen.cursor_row();
    cursor_column = s.host.screen.cursor_column();
    cursor_visible = s.host.screen.cursor_visible();
  });
  Press(s, Alt('H'));
  const screen::HelpContent& content = screen::HelpFor(c.page);
  // Runs twice, right after opening and again after the keys that must be ignored, so the second
  // run shows that they changed none of these texts.
  const auto expect_help_shown = [&] {
    EXPECT_NE(s.host.Dump(3, 3).find(std::string(content.title)), std::string::npos)
        << s.host.Dump(2, 49);
    EXPECT_NE(s.host.Dump(2, 49).find("Esc or Alt+H closes this help"), std::string::npos);
    // Every key of the page is listed, with what it does.
    const std::string shown = s.host.Dump(2, 49);
    for (const screen::HelpSection& section : content.sections)
      for (const screen::HelpLine& line : section.lines)
        EXPECT_NE(shown.find(std::string(line.text)), std::string::npos) << line.text;
    // Only the register editor cases have such a line. Exactly its own length is compared, so
    // whatever follows it in row 5 is not checked.
    if (!c.open_line.empty()) {
      EXPECT_EQ(s.host.TextAt(5, 3, static_cast<int>(c.open_line.size())), c.open_line);
    }
  };
  s.keys().Then(expect_help_shown);
  // Keys of the screen below do nothing while the help is open.
  for (const std::string& key : {kF5, kDown, std::string("Q"), std::string("+"), kEnter, kF1})
    Press(s, key);
  s.keys().Then([&] {
    expect_help_shown();
    // F5 was among the ignored keys, and it is the key that starts the song from the pattern
    // editor in the test further down. A key that got through would show here.
    EXPECT_FALSE(s.tracker.playback.IsPlaying);
  });
  size_t writes_with_help = 0;
  // Counted after the ignored keys, so the comparison below spans both closings and the reopening
  // between them.
  s.keys().Then([&] { writes_with_help = s.writes().size(); });
  for (const std::string& closing : {kEsc, Alt('H')}) {
    Press(s, closing);
    s.keys().Then([&] {
      EXPECT_TRUE(ScreenIsAsBefore(before, s.host)) << "closed with " << (closing == kEsc ? "Esc" : "Alt+H");
      EXPECT_EQ(s.host.screen.cursor_row(), cursor_row);
      EXPECT_EQ(s.host.screen.cursor_column(), cursor_column);
      EXPECT_EQ(s.host.screen.cursor_visible(), cursor_visible);
      EXPECT_EQ(s.writes().size(), writes_with_help) << "no key reached the chip";
    });
    // The second round needs an open help to close. Without this, its Alt+H would open the help
    // instead.
    if (closing == kEsc) Press(s, Alt('H'));
  }
  s.Run();
  // Steps left in the script would mean that the session ended early and that some checks above
  // never ran.
  EXPECT_TRUE(s.keys().script_empty());
  EXPECT_FALSE(s.exit_code);
}

// Cases may share a page and differ in how it is reached: the order column uses the pattern
// editor's, and the two register editor cases differ in their open line. The last argument turns
// the name into part of the test's name, where GoogleTest takes no blanks or punctuation, hence
// the joined words.
INSTANTIATE_TEST_SUITE_P(
    Screens, HelpOnEveryScreen,
    ::testing::Values(Screen{"MainMenu", {}, HelpPage::kMainMenu, ""},
                      Screen{"PatternEditor", {kF2}, HelpPage::kPatternEditor, ""},
                      Screen{"OrderColumn", {kF2, kTab}, HelpPage::kPatternEditor, ""},
                      Screen{"SequenceEditor", {kF1}, HelpPage::kSequenceEditor, ""},
                      Screen{"InstrumentsEditor", {kF3}, HelpPage::kInstrumentsEditor, ""},
                      Screen{"RegisterEditorOfASongInstrument",
                             {kF3, kDown, kDown, kEnter},
                             HelpPage::kRegisterEditor,
                             "Open: song instrument 2, empty"},
                      Screen{"InstrumentLibrary", {kF4}, HelpPage::kInstrumentLibrary, ""},
                      Screen{"RegisterEditorOfALibraryEntry",
                             {kF4, kEnter},
                             HelpPage::kRegisterEditor,
                             "Open: library entry 1, Bell"},
                      Screen{"FileSelector", {kF9}, HelpPage::kFileSelector, ""}),
    [](const ::testing::TestParamInfo<Screen>& param) { return std::string(param.param.name); });

TEST(Help, TheSongPlaysOnWhileItIsOpen) {
  Session s;
  // Set before F5 starts playback. Ten waits of 0.055 seconds, 0.55 in all, must then bring the
  // song to row 10 or beyond with the help open.
  s.keys().Then([&] { s.tracker.song.InitialTempo = 0; });
  Press(s, kF2);
  Press(s, kF5);
  Press(s, Alt('H'));
  for (int tick = 0; tick < 10; ++tick) s.keys().Wait(0.055);
  s.keys().Then([&] {
    EXPECT_GE(s.tracker.playback.CurrentRow, 10);
    EXPECT_EQ(s.host.TextAt(50, 31, 4), "Row:") << "the status line is not covered";
  });
  Press(s, kEsc);
  s.keys().Then([&] {
    EXPECT_TRUE(s.tracker.playback.IsPlaying);
    EXPECT_EQ(s.host.TextAt(50, 31, 4), "Row:");
  });
  s.Run();
}

TEST(Help, EveryLineFitsItsColumns) {
  for (HelpPage page : screen::AllHelpPages()) {
    const screen::HelpContent& content = screen::HelpFor(page);
    int rows = 0;
    for (const screen::HelpSection& section : content.sections) {
      // A heading costs two rows: a section with a heading and three lines counts 5, the same
      // section without one counts 3.
      rows += section.heading.empty() ? 0 : 2;
      for (const screen::HelpLine& line : section.lines) {
        ++rows;
        // An empty key marks a note, which has a width limit of its own. A line with a key is held
        // to two limits, one for each column.
        if (line.key.empty()) {
          EXPECT_LE(line.text.size(), screen::kHelpNoteWidth) << line.text;
        } else {
          EXPECT_LE(line.key.size(), screen::kHelpKeyWidth) << line.key;
          EXPECT_LE(line.text.size(), screen::kHelpTextWidth) << line.text;
        }
      }
    }
    // Rows 5 to 47, two of them for what the register editor has open.
    EXPECT_LE(rows, 43 - 2) << content.title;
  }
}

// The README's section as the help pages make it.
std::string KeysMarkdown() {
  // The result is compared character for character, so each blank line and space written here must
  // stand in the README too.
  std::ostringstream out;
  for (HelpPage page : screen::AllHelpPages()) {
    const screen::HelpContent& content = screen::HelpFor(page);
    out << "### " << content.title << "\n\n";
    for (const screen::HelpSection& section : content.sections) {
      if (!section.heading.empty()) out << "#### " << section.heading << "\n\n";
      bool table = false;
      std::string note;
      for (const screen::HelpLine& line : section.lines) {
        if (line.key.empty()) {
          // Notes are gathered and joined with single blanks, then written after the rows wherever
          // they stood among them. Notes "a" and "b" become the one line "a b".
          note += (note.empty() ? "" : " ") + std::string(line.text);
          continue;
        }
        // The table head waits for the first line with a key, so a section made only of notes gets
        // no empty table.
        if (!table) out << "| Key | What it does |\n|---|---|\n";
        table = true;
        out << "| `" << line.key << "` | " << line.text << " |\n";
      }
      if (!note.empty()) out << note << "\n";
      out << "\n";
    }
  }
  return out.str();
}

TEST(Help, TheReadmeHasTheSameTables) {
  std::ifstream in(std::string(WAVELORN_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << in.rdbuf();
  // One search for the whole text: the pages must follow each other in the README in the order of
  // AllHelpPages, with nothing in between. A README that cannot be opened leaves an empty string,
  // which fails here as well.
  EXPECT_NE(readme.str().find(KeysMarkdown()), std::string::npos)
      << "README.md's \"Keys\" section should read:\n"
      << KeysMarkdown();
}

}  // namespace
}  // namespace wavelorn::testing
