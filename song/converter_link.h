#pragma once
// What the tracker and the DFM converter agree on: how the tracker starts the
// converter, where the converted song is left, and how the converter's progress window
// reaches the tracker's screen.
//
// The tracker starts "dfmconv" from its own directory with one argument, the marker
// followed by the DFM file's name, and waits. The converter writes the song to
// "WAVELORN.HSC" in the current directory and ends with status 0, or with another
// status when it could not. While it works it describes its window as screen
// operations, one a line on its standard output, which the tracker performs on its own
// screen, so the window appears over the tracker's screen whatever shows it:
//
// | line                 | operation                                                 |
// |----------------------|-----------------------------------------------------------|
// | "colours F B"        | foreground F (0-31), background B (0-7)                   |
// | "print R C HEX"      | the code page 437 text HEX (two digits a byte) at row R,  |
// |                      | column C, in the current colours                          |
// | "hide-cursor"        | hides the cursor                                          |
//
// Lines that are none of these are ignored.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wavelorn::song {

inline constexpr std::string_view kConverterProgram = "dfmconv";
// Unchanged by upper-casing and not a blank. A shell takes an unquoted # for the start
// of a comment, so a converter run by hand does not pass it by accident.
inline constexpr char kConverterMarker = '#';
inline constexpr std::string_view kScratchFileName = "WAVELORN.HSC";
inline constexpr std::string_view kConverterRefusal = "This program is only used by Wavelorn 2.0";
inline constexpr int kConversionSucceeded = 0;

// "DFM" and the byte 26 open every DFM song.
bool HasDfmSignature(std::span<const uint8_t> file_start);

struct ScreenOperation {
  enum class Kind { kColours, kPrint, kHideCursor };
  Kind kind = Kind::kHideCursor;
  int foreground = 0;
  int background = 0;
  int row = 1;
  int column = 1;
  std::string text;
};

std::string ColoursOperation(int foreground, int background);
std::string PrintOperation(int row, int column, std::string_view text);
std::string HideCursorOperation();
// The operation a line asks for; nothing for a line that is not one, or that reaches
// outside the screen's rows, columns and colours.
std::optional<ScreenOperation> ParseScreenLine(std::string_view line);

}  // namespace wavelorn::song
