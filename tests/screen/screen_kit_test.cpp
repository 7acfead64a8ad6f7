// The screen primitives and the text helpers, as tables of cases.

#include <gtest/gtest.h>

#include "tests/support/screen_picture.h"
#include "tests/support/session.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/errors.h"
#include "tracker/shell/startup.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;

// Calls one drawing, input or error routine at a time and reads the resulting cells, colours and
// cursor back from the host. Routines that wait for a key run inside RunProcedure, so their keys
// and the checks between them have to be queued before that call. Kit offers a session in 50-row
// mode as s, while the table tests make a new one for each case, so that nothing left on screen or
// in effect carries over. The tests of errors and playback go through StartUp instead, and the
// text helpers need no session.
struct Kit : ::testing::Test {
  Kit() {
    s.host.screen.SetMode(50);
    shell::PrepareKeyTexts(s.tracker);
  }
  Session s;
};

TEST_F(Kit, PrintCodedCases) {
  struct Case {
    std::string text;
    std::string shown;  // at row 10 from column 5
    int foreground;     // colours of the first shown cell, and left in effect
    int background;
  };
  // A code is a bar and two hex digits, foreground then background: |C4 gives 12 on 4. Text before
  // the first code is not shown, so "hidden|A4shown" prints only "shown". A bad digit counts as 0
  // and the background keeps three bits, so |Z9 gives 0 on 9 & 7 = 1. A bar at the very end has no
  // digits and sets both colours to 0.
  const Case cases[] = {
      {"no codes at all", "", 7, 0},
      {"|C4Erase patterns and sequence? (Y/N)", "Erase patterns and sequence? (Y/N)", 12, 4},
      {"|F0 23 567 90", " 23 567 90", 15, 0},
      {"hidden|A4shown", "shown", 10, 4},
      {"|F0|E0two codes", "two codes", 14, 0},
      {"|e4lower case digits", "lower case digits", 14, 4},
      {"|Z9bad digits count as 0", "bad digits count as 0", 0, 9 & 7},
      {"|F0text ends in a bar|", "text ends in a bar", 0, 0},
  };
  for (const Case& c : cases) {
    // PrintCoded leaves its last colours in effect. Only a new session makes the 7 on 0 expected
    // of the case without codes independent of the cases before it.
    Session fresh;
    fresh.host.screen.SetMode(50);
    screen::PrintCoded(fresh.tracker, 10, 5, c.text);
    // Reads one cell more than the text, which must be blank, so stray characters after it are
    // noticed. Where nothing is shown, this is the cell at column 5 itself.
    EXPECT_EQ(fresh.host.TextAt(10, 5, static_cast<int>(c.shown.size()) + 1), c.shown + " ")
        << c.text;
    // With no cell printed there is no colour to look at. In the case with the closing bar the
    // text is already out in colour 15 before the bar sets 0, so the cell and the colour left
    // behind differ there.
    if (!c.shown.empty()) {
      EXPECT_EQ(fresh.host.ForegroundAt(10, 5),
                c.text == "|F0text ends in a bar|" ? 15 : c.foreground)
          << c.text;
    }
    EXPECT_EQ(fresh.host.screen.foreground(), c.foreground) << c.text;
    EXPECT_EQ(fresh.host.screen.background(), c.background) << c.text;
  }
}

TEST_F(Kit, PrintCodedSwitchesColoursMidText) {
  screen::PrintCoded(s.tracker, 3, 1, "|F0ab|A4cd");
  EXPECT_EQ(s.host.TextAt(3, 1, 4), "abcd");
  EXPECT_EQ(s.host.ForegroundAt(3, 2), 15);
  EXPECT_EQ(s.host.ForegroundAt(3, 3), 10);
  EXPECT_EQ(s.host.BackgroundAt(3, 3), 4);
  // Codes take up no cells: four letters from column 1 leave the cursor in column 5.
  EXPECT_EQ(s.host.screen.cursor_column(), 5);
}

TEST_F(Kit, ClearRowsAndFrameTouchOnlyTheirCells) {
  // Every cell gets an x first, so a routine that clears or draws too far leaves a visible gap.
  for (int r = 1; r <= 50; ++r) screen::PrintAt(s.tracker, r, 1, std::string(80, 'x'));
  screen::ClearRows(s.tracker, 2, 49);
  EXPECT_EQ(s.host.RowText(1), std::string(80, 'x'));
  EXPECT_EQ(s.host.RowText(50), std::string(80, 'x'));
  EXPECT_EQ(s.host.RowText(2), std::string(80, ' '));
  EXPECT_FALSE(s.host.screen.cursor_visible());
  screen::ClearRows(s.tracker, 5, 4);  // first above last: nothing

  // ClearRows has blanked these rows, so they are filled again to give the frame a background it
  // could damage.
  for (int r = 20; r <= 28; ++r) screen::PrintAt(s.tracker, r, 1, std::string(80, 'x'));
  screen::DrawFrame(s.tracker);
  const std::string once = ScreenPicture(s.host, 20, 1, 9, 80);
  screen::DrawFrame(s.tracker);
  // Drawing the frame over itself must change nothing in rows 20 to 28.
  EXPECT_TRUE(SamePicture(once, ScreenPicture(s.host, 20, 1, 9, 80)));
  // The 42 cells from column 19 are an x, a corner, 38 line cells, a corner and an x, so the frame
  // takes columns 20 to 59 and rows 23 to 25. The x may follow the hex escape directly because it
  // is no hex digit and ends it.
  EXPECT_EQ(s.host.TextAt(23, 19, 42), "x\xC9" + std::string(38, '\xCD') + "\xBBx");
  EXPECT_EQ(s.host.TextAt(24, 19, 42), "x\xBA" + std::string(38, ' ') + "\xBAx");
  EXPECT_EQ(s.host.TextAt(25, 19, 42), "x\xC8" + std::string(38, '\xCD') + "\xBCx");
  EXPECT_EQ(s.host.RowText(22), std::string(80, 'x'));
  EXPECT_EQ(s.host.RowText(26), std::string(80, 'x'));
  EXPECT_EQ(s.host.BackgroundAt(24, 30), 4);
}

TEST(TextHelpers, NumberAndHexTexts) {
  // NumberFormat keeps a place for the sign in front and a blank behind, while NumberText gives
  // the bare number.
  EXPECT_EQ(screen::NumberFormat(7), " 7 ");
  EXPECT_EQ(screen::NumberFormat(-3), "-3 ");
  EXPECT_EQ(screen::NumberFormat(0), " 0 ");
  EXPECT_EQ(screen::NumberText(7), "7");
  EXPECT_EQ(screen::NumberText(-3), "-3");
  // Two digits are the least, not the most: 10 is padded to "0A", but 256 stays "100". Negative
  // numbers wrap to 16 bits, so -1 and 65535 give the same text.
  const std::pair<int, std::string> hex[] = {{0, "00"},    {10, "0A"},     {15, "0F"},
                                             {255, "FF"},  {256, "100"},   {4096, "1000"},
                                             {-1, "FFFF"}, {65535, "FFFF"}};
  for (const auto& [n, text] : hex) EXPECT_EQ(screen::HexByteText(n), text) << n;
}

TEST(TextHelpers, CleanText) {
  // Zero bytes become blanks, then the blanks at both ends go and those inside stay. The second
  // text is given its length of 10, since a plain literal would end at its first zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {std::string("BASS") + std::string(11, '\0'), "BASS"},
      {std::string("TWO\0\0WORDS", 10), "TWO  WORDS"},
      {"  padded  ", "padded"},
      {std::string(5, '\0'), ""},
  };
  // Taken by value because CleanText changes its argument in place and the table is const.
  for (auto [text, clean] : cases) {
    screen::CleanText(text);
    EXPECT_EQ(text, clean);
  }
}

// One EditField session: the preset text, the keys, and what must stand afterwards.
struct EditCase {
  std::string name;
  std::string preset;
  int width;
  std::vector<std::string> keys;  // without the closing key
  std::string shown;              // field text on screen before the closing key
  int cursor_offset;              // cursor column - field column before the closing key
  std::string result;             // InputText after Enter
};

TEST_F(Kit, EditFieldCases) {
  // Being full matters in two ways. At the end of "ABCD" in a width of 4, E is ignored; after Left
  // it goes in before the D and pushes the D out, giving "ABCE". Backspace at the start removes
  // the character under the cursor, as Del would. Blanks at the ends stay on screen while editing
  // and are trimmed only from the result.
  const EditCase cases[] = {
      {"preset shown, cursor at end", "ABC", 40, {}, "ABC", 3, "ABC"},
      {"home then insert", "ABC", 40, {kHome, "X"}, "XABC", 1, "XABC"},
      {"backspace inside", "ABC", 40, {kHome, "X", kBackspace}, "ABC", 0, "ABC"},
      {"backspace at pos 0 removes the first",
       "ABC",
       40,
       {kHome, "X", kBackspace, kBackspace},
       "BC",
       0,
       "BC"},
      {"full field ignores typing at end", "ABCD", 4, {"E"}, "ABCD", 4, "ABCD"},
      {"insert into full field drops the last", "ABCD", 4, {kLeft, "E"}, "ABCE ", 4, "ABCE"},
      {"left then right returns to the end", "AB", 10, {kLeft, kRight, "C"}, "ABC", 3, "ABC"},
      {"del and end do nothing at end", "AB", 10, {kDel, kEnd}, "AB", 2, "AB"},
      {"home and left do nothing when empty", "", 10, {kHome, kLeft, kBackspace}, "", 0, ""},
      {"del inside", "ABC", 10, {kHome, kDel}, "BC", 0, "BC"},
      {"end inside", "ABC", 10, {kHome, kEnd, "D"}, "ABCD", 4, "ABCD"},
      {"longer preset than width still appends", "ABCDEF", 3, {"G"}, "ABCDEFG", 7, "ABCDEFG"},
      {"blanks trimmed", "  AB  ", 10, {}, "  AB  ", 6, "AB"},
      {"blanks only", "   ", 10, {}, "   ", 3, ""},
      {"other keys ignored", "AB", 10, {kF1, std::string(1, 3), kUp}, "AB", 2, "AB"},
  };
  for (const EditCase& c : cases) {
    Session e;
    e.host.screen.SetMode(50);
    shell::PrepareKeyTexts(e.tracker);
    screen::PrintAt(e.tracker, 20, 1, std::string(80, 'x'));
    e.tracker.keys.InputText = c.preset;
    for (const auto& key : c.keys) e.keys().Key(key);
    // Queued between the keys and Enter, so it sees the field after the last edit but before
    // closing trims the text and hides the cursor.
    e.keys().Then([&] {
      // The field's text, then the blank after it, from column 10.
      EXPECT_EQ(e.host.TextAt(20, 10, static_cast<int>(c.shown.size())), c.shown) << c.name;
      EXPECT_EQ(e.host.screen.cursor_column() - 10, c.cursor_offset) << c.name;
      EXPECT_TRUE(e.host.screen.cursor_visible()) << c.name;
    });
    e.keys().Key(kEnter);
    // The call returns only once the queued Enter is taken, so everything above has to be in the
    // script by now.
    e.RunProcedure([&] { screen::EditField(e.tracker, 20, 10, c.width, 14, 1); });
    EXPECT_EQ(e.tracker.keys.InputText, c.result) << c.name;
    EXPECT_EQ(e.host.screen.cursor_row(), 1) << c.name;
    EXPECT_FALSE(e.host.screen.cursor_visible()) << c.name;
  }
}

TEST_F(Kit, EditFieldBlanksWidthPlusOneAndEscCancels) {
  screen::PrintAt(s.tracker, 20, 1, std::string(80, 'x'));
  s.tracker.keys.InputText = "ABC";
  s.keys().Type("DEF");
  s.keys().Key(kEsc);
  // Set before the call to differ from the field's own 14 on 1, which shows whose colours the
  // blanks take.
  screen::SetColours(s.tracker, 7, 0);
  s.RunProcedure([&] { screen::EditField(s.tracker, 20, 10, 40, 14, 1); });
  // Esc replaces the whole text with the escape character, so a caller can tell cancelling from an
  // empty entry, which gives "".
  EXPECT_EQ(s.tracker.keys.InputText, "\x1b");
  EXPECT_EQ(s.host.TextAt(20, 9, 1), "x");
  EXPECT_EQ(s.host.TextAt(20, 10, 7), "ABCDEF ");
  // The 7 cells read above and these 34 make 41, columns 10 to 50: the width of 40 and one more
  // for the cursor behind a full field. Column 51 keeps its x.
  EXPECT_EQ(s.host.TextAt(20, 17, 34), std::string(34, ' ')) << "41 cells blanked";
  EXPECT_EQ(s.host.TextAt(20, 51, 1), "x");
  EXPECT_EQ(s.host.ForegroundAt(20, 10), 14);
  EXPECT_EQ(s.host.BackgroundAt(20, 40), 0) << "the blanks take the caller's colours";
}

// A row played while the field waits writes the status line, which moves and hides the
// cursor: the field puts it back before it sleeps again, so it never waits with the
// cursor gone from the field.
TEST(EditFieldWhilePlaying, TheCursorIsBackInTheFieldAfterARowPlays) {
  Session s;
  s.StartUp();
  shell::PlaySong(s.tracker);
  s.tracker.keys.InputText = "AB";
  // The song's first row is due at once: the field's first pass plays it.
  s.keys().Then([&] {
    // Proves that a row was really played, without which the cursor checks below would say nothing
    // about playback.
    EXPECT_EQ(s.tracker.playback.CurrentRow, 1);
    EXPECT_EQ(s.host.screen.cursor_row(), 20);
    // The field starts in column 10 and the cursor stands behind the two letters of "AB".
    EXPECT_EQ(s.host.screen.cursor_column(), 12);
    EXPECT_TRUE(s.host.screen.cursor_visible());
  });
  s.keys().Key(kEnter);
  s.RunProcedure([&] { screen::EditField(s.tracker, 20, 10, 10, 14, 1); });
  EXPECT_EQ(s.tracker.keys.InputText, "AB");
  EXPECT_TRUE(s.keys().script_empty());
}

TEST_F(Kit, WaitKeyUpperCasesAndKeepsExtendedKeys) {
  s.keys().Type("y");
  s.RunProcedure([&] { screen::WaitKey(s.tracker); });
  EXPECT_EQ(s.tracker.keys.LastKey, "Y");
  s.keys().Key(kF1);
  s.RunProcedure([&] { screen::WaitKey(s.tracker); });
  // Upper-casing must leave an extended key as it is, since callers compare LastKey with the key
  // constants.
  EXPECT_EQ(s.tracker.keys.LastKey, kF1);
}

TEST_F(Kit, GeneralHandlerReportsTheNumberAndEnds) {
  Session g;
  g.StartUp();
  // Counted after StartUp, so that writes made while starting are not taken for the reset.
  const size_t writes_at_start = g.writes().size();
  g.keys().Then([&] {
    EXPECT_EQ(g.host.RowText(1).substr(0, 33), "Unknown error occured, number 53 ");
    EXPECT_EQ(g.host.RowText(2).substr(0, 44), "Press any key to return to operating system.");
    EXPECT_EQ(g.host.ForegroundAt(1, 1), 7);
    EXPECT_EQ(g.writes().size(), writes_at_start) << "the chip is reset only after the key";
  });
  g.keys().Type("k");
  // No handler is installed here, unlike in the next test, so the general one answers: it shows
  // the number, waits for a key, resets the chip and ends with code 1.
  g.RunProcedure([&] { shell::RaiseError(g.tracker, shell::kFileNotFound); });
  EXPECT_EQ(g.exit_code, 1);
  EXPECT_EQ(g.writes().size(), writes_at_start + kChipResetWrites);
  EXPECT_EQ(g.host.screen.rows(), 50) << "no switch back to 25 rows";
}

TEST_F(Kit, FileErrorHandlersShowTheirMessageAndResume) {
  struct Case {
    shell::ErrorHandler handler;
    int column;
    std::string message;
  };
  // Both messages sit centred in the frame of columns 20 to 59: 25 characters from column 27 end
  // in 51, and 29 from column 25 end in 53.
  const Case cases[] = {
      {shell::ErrorHandler::kInvalidFileName, 27, "Invalid filename to save."},
      {shell::ErrorHandler::kOverwriteFailure, 25, "Error overwriting. ReadOnly!?"}};
  for (const Case& c : cases) {
    Session f;
    f.StartUp();
    const std::string before = WholeScreen(f.host);
    shell::InstallHandler(f.tracker, c.handler);
    f.keys().Then([&] {
      EXPECT_EQ(f.host.TextAt(24, c.column, static_cast<int>(c.message.size())), c.message);
      EXPECT_EQ(f.host.ForegroundAt(24, c.column), 12);
    });
    f.keys().Type("k");
    bool resumed = false;
    f.RunProcedure([&] {
      // With one of these handlers RaiseError returns after the key and the caller goes on, which
      // is why resumed gets set. The caller learns of the failure from FileErrorCode.
      shell::RaiseError(f.tracker, shell::kPermissionDenied);
      resumed = true;
    });
    EXPECT_TRUE(resumed);
    EXPECT_EQ(f.tracker.errors.FileErrorCode, shell::kPermissionDenied);
    EXPECT_TRUE(SamePicture(before, WholeScreen(f.host))) << "page 3 restored";
  }
}

}  // namespace
}  // namespace wavelorn::testing
