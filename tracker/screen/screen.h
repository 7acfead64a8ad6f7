#pragma once
// Screen primitives every screen of the tracker is drawn with. Texts are code page 437
// bytes. Rows and columns count from 1.

#include <string>
#include <string_view>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// Pages used to save what a screen covers: full-screen commands, dialogs, messages.
inline constexpr int kFullScreenSavePage = 1;
inline constexpr int kDialogSavePage = 2;
inline constexpr int kMessageSavePage = 3;

// "|" plus two hexadecimal digits (foreground, background) switches colours; nothing
// before the first bar is printed.
void PrintCoded(Tracker& tracker, int row, int column, std::string_view text);
void DrawFrame(Tracker& tracker);
// A double-line box in the colours set, its top left corner at (top, left), with
// `inside_width` columns and `inside_rows` blank rows inside.
void DrawDoubleFrame(Tracker& tracker, int top, int left, int inside_width, int inside_rows);
void ClearRows(Tracker& tracker, int first, int last);
void SetPaletteEntry(Tracker& tracker, int index, int red, int green, int blue);
void DrawBanner(Tracker& tracker);
void CopyPage(Tracker& tracker, int from, int to);

// Helpers for the common print sequences.
void SetColours(Tracker& tracker, int foreground, int background);
void PrintAt(Tracker& tracker, int row, int column, std::string_view text);
void Print(Tracker& tracker, std::string_view text);
void PrintLine(Tracker& tracker, std::string_view text);

// A number as the platform prints it: " 7 ", "-3 ".
std::string NumberFormat(int number);

}  // namespace wavelorn::screen
