// Every foreground and background the screens put together, as 8- and 16-colour
// terminals show them with xterm's default colours: readable first (a contrast of at
// least 3:1 by the WCAG formula), distinct second.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "platform/terminal/colour_match.h"
#include "tests/support/session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
using platform::ColourKind;
using platform::Rgb8;
using platform::TerminalPalette;

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(Rgb8 c) {
  const auto linear = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double Contrast(Rgb8 a, Rgb8 b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What xterm shows for a pair: bold makes an 8-colour foreground its bright twin.
std::pair<Rgb8, Rgb8> Shown(const TerminalPalette& palette, int foreground, int background) {
  const auto fg = palette.Foreground(foreground, background);
  const auto bg = palette.Background(background);
  return {platform::TerminalReference(fg.colour + (fg.bold ? 8 : 0)),
          platform::TerminalReference(bg.colour)};
}

using Pair = std::pair<int, int>;  // foreground 0-15, background 0-7

// The pairs of every cell with something to read on it (not a blank, not a character in
// its own background colour: a blinking one in its dark phase) on page 0.
void CollectPairs(const platform::TextScreen& screen, std::set<Pair>& pairs) {
  for (int row = 1; row <= screen.rows(); ++row) {
    for (int column = 1; column <= platform::kScreenColumns; ++column) {
      const platform::Cell& cell = screen.At(row, column);
      const int foreground = cell.attribute & 15;
      const int background = (cell.attribute >> 4) & 7;
      if (cell.character == ' ' || cell.character == 0 || cell.character == 255) continue;
      if (foreground == background) continue;
      pairs.insert({foreground, background});
    }
  }
}

// The pairs the screens use, walked through from the main menu: every editor, its help,
// the dialogs and the questions.
std::set<Pair> PairsTheScreensUse() {
  Session s;
  std::set<Pair> pairs;
  const auto look = [&] { s.keys().Then([&] { CollectPairs(s.host.screen, pairs); }); };
  // A pause after each key: the pattern display takes up a key that waits while it draws.
  const auto key = [&](const std::string& k) {
    s.keys().Key(k);
    s.keys().Wait(0);
  };
  look();
  for (const std::string& open : {kF2, kF1, kF3, kF4, kF12, kF9, Ctrl('N'), Ctrl('Q'), Ctrl('S')}) {
    key(open);
    look();
    key(Alt('H'));
    look();
    key(kEsc);
    key(kEsc);
    key("n");
    key(kEsc);
  }
  key(kF2);
  key(kTab);  // the order column
  look();
  key(kEsc);
  key(kF3);
  key(kEnter);  // the register editor
  look();
  key(kEsc);
  key(kEsc);
  s.Run();
  // Shown only while a song plays or after a library change: the playing row under
  // follow, and the library's message that an instrument is in it already.
  pairs.insert({0, 3});
  pairs.insert({12, 2});
  return pairs;
}

// The pairs the screens use, and where.
struct UsedPair {
  int foreground;
  int background;
  const char* where;
};
constexpr UsedPair kUsedPairs[] = {
    {0, 3, "the playing row under follow"},
    {0, 7, "the highlight bars of the pattern display, the selector and the library"},
    {3, 0, "the banner"},
    {7, 0, "texts and help lines on black"},
    {7, 2, "the status line, the pattern editor's channel numbers"},
    {7, 4, "the order column's numbers"},
    {8, 7, "the file selector's bar"},
    {9, 0, "editor screens' labels"},
    {10, 0, "editor screens' labels, the sequence editor, help keys"},
    {10, 2, "screen titles, the library's saved message"},
    {11, 0, "the banner"},
    {12, 0, "editor screens' labels, the help's title, the status line's warnings"},
    {12, 2, "the library's already-there message"},
    {12, 4, "the quit and error questions"},
    {14, 0, "headings"},
    {14, 1, "the title bar, a marked block's slide marks and tempos"},
    {14, 2, "the status line, the library picker"},
    {15, 0, "the banner, frames on black"},
    {15, 1, "the title bar's notice, a marked block's slide digits and skips"},
    {15, 2, "frames and text on the main background"},
    {15, 4, "the order column's box, the questions' frames"},
    // A marked block in the pattern editor: the cells' own colours on 1.
    {7, 1, "a marked block's notes and empty cells"},
    {10, 1, "a marked block's instrument changes"},
    {12, 1, "a marked block's pauses"},
    {13, 1, "a marked block's volumes"},
};

// Regression: colour 4 came out green on 8 and 16 colours, with the quit and error
// questions (12 on 4) at 1.85:1 and the order column (15 on 4, 7 on 4) at 2.16 and
// 1.71:1. The table printed lists every pair with its contrast.
TEST(ScreenContrast, EveryPairTheScreensUseIsReadableOnEightAndSixteenColours) {
  std::array<platform::Rgb6, 16> tracker_palette{};
  {
    Session s;
    s.StartUp();
    tracker_palette = platform::ScreenPalette(s.host.screen);
  }
  std::set<Pair> used;
  for (const UsedPair& pair : kUsedPairs) used.insert({pair.foreground, pair.background});
  // The table holds every pair the screens show, so a new one is not left unmeasured.
  for (const Pair& seen : PairsTheScreensUse())
    EXPECT_TRUE(used.count(seen)) << seen.first << " on " << seen.second << " is not in the table";
  for (ColourKind kind : {ColourKind::kAnsi8, ColourKind::kAnsi16}) {
    const TerminalPalette palette(kind, tracker_palette);
    std::string table;
    for (const auto& [fg, bg] : used) {
      const auto [shown_fg, shown_bg] = Shown(palette, fg, bg);
      const double contrast = Contrast(shown_fg, shown_bg);
      char line[96];
      std::snprintf(line, sizeof line, "  %2d on %d: %5.2f:1\n", fg, bg, contrast);
      table += line;
      EXPECT_GE(contrast, 3.0) << (kind == ColourKind::kAnsi8 ? "8" : "16") << " colours: " << fg
                               << " on " << bg;
    }
    std::printf("%s colours:\n%s", kind == ColourKind::kAnsi8 ? "8" : "16", table.c_str());
  }
}

}  // namespace
}  // namespace wavelorn::testing
