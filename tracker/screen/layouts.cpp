/*
 * Paints the unchanging background of a screen, chosen by mode number. DrawScreenLayout picks one
 * of four routines; each clears rows 2 to 49 and then prints literal texts at fixed rows and
 * columns. Colours are state held by the screen, so every SetColours call governs the prints after
 * it, up to the next change. ClearRows itself leaves 7 on 0 behind, which is why each routine sets
 * its own colours straight afterwards.
 */
#include "tracker/screen/layouts.h"

#include <array>
#include <string>

#include "platform/cp437.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

// Turns each UTF-8 box character, several bytes long, into the one CP437 byte that fills one
// column. Unconverted, the tables below would lose their alignment.
std::string Box(std::string_view utf8) { return platform::Utf8ToCp437(utf8); }

void DrawMainBackground(Tracker& tracker) {
  screen::ClearRows(tracker, 2, 49);
  screen::DrawBanner(tracker);
  SetColours(tracker, 15, 2);
  // The frame takes 1 + 28 + 1 columns, 25 to 54. These bytes are CP437 already, so they do not go
  // through Box.
  PrintAt(tracker, 15, 25, "\xDA" + std::string(28, '\xC4') + "\xBF");
  for (int row = 16; row <= 26; ++row)
    PrintAt(tracker, row, 25, "\xB3" + std::string(28, ' ') + "\xB3");
  PrintAt(tracker, 27, 25, "\xC0" + std::string(28, '\xC4') + "\xD9");
}

// Draws no banner, unlike the other layouts: the table starts in row 5, where the banner's first
// line would stand.
void DrawPatternEditor(Tracker& tracker) {
  screen::ClearRows(tracker, 2, 49);
  SetColours(tracker, 10, 2);
  PrintAt(tracker, 3, 26, "P A T T E R N   E D I T O R");
  SetColours(tracker, 15, 2);
  PrintAt(tracker, 5, 8, Box("┌──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┬──────┐"));
  PrintAt(tracker, 6, 8, Box("│  01  │  02  │  03  │  04  │  05  │  06  │  07  │  08  │  09  │"));
  PrintAt(tracker, 7, 8, Box("├──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┼──────┤"));
  SetColours(tracker, 7, 2);
  // Reprints only the numbers in colour 7, leaving the frame in 15. A cell and its side take 7
  // columns: k = 1 gives column 11, k = 9 gives 67. The single digit added to '0' holds only up to
  // 9.
  for (int k = 1; k <= 9; ++k)
    PrintAt(tracker, 6, 7 * k + 4, std::string("0") + static_cast<char>('0' + k));
  SetColours(tracker, 15, 2);
  const std::string bars = Box("│      │      │      │      │      │      │      │      │      │");
  for (int row = 8; row <= 39; ++row) PrintAt(tracker, row, 8, bars);
  PrintAt(tracker, 40, 8, Box("└──────┴──────┴──────┴──────┴──────┴──────┴──────┴──────┴──────┘"));
  SetColours(tracker, 15, 4);
  PrintAt(tracker, 7, 73, Box("┌──────┐"));
  for (int row = 8; row <= 32; ++row) PrintAt(tracker, row, 73, Box("│      │"));
  PrintAt(tracker, 33, 73, Box("└──────┘"));
  SetColours(tracker, 7, 0);
  PrintAt(tracker, 41, 51, "[Options]");

  static const std::string kHexSuffix = "=[0-F] Hexadecimal";
  struct HelpLine {
    int row;
    int column;
    const char* text;
    bool suffix;
  };
  // PrintCoded takes exactly two digits after a bar as colours, so "|B001" prints "01" in colour
  // 11 on 0. Each text must start with a bar, or its beginning is not shown. Lines with the suffix
  // end in "|E0", so the suffix comes out in 14 on 0.
  static constexpr std::array<HelpLine, 10> kHelp = {{
      {41, 4, "|F0 23 567 90", false},
      {42, 4, "|F0QWERTYUIOP[=]|70 Set notes|B0             1|F0x|E0 Slide UP, |F0x|E0", true},
      {43, 3, "|F0       SHIFT-I|70 Set |A0INSTRUMENT|B0         2|F0x |E0Slide DOWN, |F0x|E0",
       true},
      {44, 4, "|F0      SHIFT-P|70 Set |C0PAUSE|B0             A|F0x|E0 Carrier Volume, |F0x|E0",
       true},
      {45, 40, "|B0B|F0x|E0 Modulator Volume, |F0x|E0", true},
      {46, 40, "|B0C|F0x|E0 Instrument Volume, |F0x|E0", true},
      {47, 37, "|B001|70/|B0D0|E0 Skip pattern", false},
      {48, 40, "|B0F|F0x|E0 Set tempo, |F0x|E0", true},
      {49, 37, "|B030|70-|B050|E0 Set INS (0-1F) Hexadecimal", false},
      {45, 4, "|F0          TAB|70 Pattern<-->Sequence", false},
  }};
  for (const HelpLine& line : kHelp)
    PrintCoded(tracker, line.row, line.column,
               std::string(line.text) + (line.suffix ? kHexSuffix : ""));
}

void DrawSequenceEditor(Tracker& tracker) {
  screen::ClearRows(tracker, 2, 49);
  screen::DrawBanner(tracker);
  SetColours(tracker, 10, 2);
  PrintAt(tracker, 11, 26, "S E Q U E N C E   E D I T O R");
  // The cursor is set once; the Print calls that follow continue where the one before stopped.
  tracker.screen().SetCursor(15, 22);
  SetColours(tracker, 9, 0);
  Print(tracker, "Sequence   ");
  SetColours(tracker, 11, 0);
  Print(tracker, "#Pattern");
  SetColours(tracker, 9, 0);
  Print(tracker, "        Sequence    ");
  SetColours(tracker, 11, 0);
  Print(tracker, "#Pattern");
  SetColours(tracker, 10, 0);
  // The arrows stand in columns 26 and 53, over the last digits of the two number columns printed
  // below.
  PrintAt(tracker, 16, 26, "\x19");
  PrintAt(tracker, 16, 53, "\x19");
  SetColours(tracker, 7, 0);
  for (int line = 0; line <= 24; ++line)
    PrintAt(tracker, 18 + line, 25,
            RightAligned(line, 2) + std::string(25, ' ') + RightAligned(line + 25, 2));
}

// Serves modes 3 and 4, which differ only in the title and the last help line. Whatever is not 3
// gets the library's texts.
void DrawInstrumentScreen(Tracker& tracker, int mode) {
  screen::ClearRows(tracker, 2, 49);
  screen::DrawBanner(tracker);
  SetColours(tracker, 14, 2);
  PrintAt(tracker, 11, 29, mode == 3 ? "**Instruments Editor**" : "**Instruments Library**");
  SetColours(tracker, 12, 0);
  PrintAt(tracker, 47, 10, "Press");
  SetColours(tracker, 10, 0);
  Print(tracker, " ENTER");
  SetColours(tracker, 12, 0);
  Print(tracker, " to edit parameters, keyboard to play instrument.");
  struct Piece {
    int colour;
    const char* text;
  };
  // Both lists must keep seven entries. The array would fill a missing one with a null text, which
  // Print cannot take.
  const std::array<Piece, 7> pieces = mode == 3 ? std::array<Piece, 7>{{{12, "Press "},
                                                                        {10, "/ * "},
                                                                        {12, "to change octave."},
                                                                        {10, " ALT-L "},
                                                                        {12, "Load from bank"},
                                                                        {10, "  ALT-S"},
                                                                        {12, " Save in bank"}}}
                                                : std::array<Piece, 7>{{{12, "Press "},
                                                                        {10, "/ * "},
                                                                        {12, "to change octave."},
                                                                        {10, " ALT-D "},
                                                                        {12, "Delete from bank"},
                                                                        {10, "  ALT-E"},
                                                                        {12, " Edit name"}}};
  tracker.screen().SetCursor(48, 5);
  for (const Piece& piece : pieces) {
    SetColours(tracker, piece.colour, 0);
    Print(tracker, piece.text);
  }
}

}  // namespace

void DrawScreenLayout(Tracker& tracker, int mode) {
  switch (mode) {
    case 0:
      DrawMainBackground(tracker);
      break;
    case 1:
      DrawPatternEditor(tracker);
      break;
    case 2:
      DrawSequenceEditor(tracker);
      break;
    case 3:
    case 4:
      DrawInstrumentScreen(tracker, mode);
      break;
    // An unknown mode leaves the screen as it is, without even clearing it.
    default:
      break;
  }
}

}  // namespace wavelorn::screen
