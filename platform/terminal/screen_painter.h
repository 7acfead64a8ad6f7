#pragma once
// Works out what to send a terminal so that it shows page 0 of the text screen: only the
// cells that differ from what it sent last, the cursor with its shape, the palette's
// colours as the terminal can show them. It writes nothing itself; the front-end sends
// the bytes it returns.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/terminal/colour_match.h"
#include "platform/terminal/terminal_probe.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

class ScreenPainter {
 public:
  ScreenPainter(const TerminalCapabilities& capabilities, ColourKind kind, bool utf8);

  // The bytes that bring a terminal of this size up to page 0, the cursor and the palette
  // as they stand. With `blink_on` false, blinking characters are drawn in their
  // background colour. A terminal too small for the screen gets one centred line that
  // asks for a larger window instead of a cut-off picture.
  std::string Paint(const TextScreen& screen, bool blink_on, int terminal_columns,
                    int terminal_rows);
  // The next Paint redraws everything: the terminal's contents are not known any more.
  void Invalidate() { invalid_ = true; }
  // Whether the last Paint drew blinking characters, so blink phases need presenting.
  bool has_blinking_cells() const { return has_blinking_cells_; }

  // The line shown on a terminal smaller than the screen.
  static std::string TooSmallText(int rows_needed, int terminal_columns, int terminal_rows);

 private:
  // A cell as drawn: the glyph and the colours after the blink phase.
  struct Drawn {
    uint8_t character = 0;
    uint8_t foreground = 0;
    uint8_t background = 0;
    bool known = false;
    bool operator==(const Drawn&) const = default;
  };

  void ApplyPalette(const TextScreen& screen);
  void ShowTooSmall(int rows_needed, int terminal_columns, int terminal_rows);
  void ClearTerminal();
  void MoveTo(int row, int column);
  void SetLook(int foreground, int background);
  void DrawCell(int row, int column, const Drawn& drawn, int terminal_columns, int terminal_rows);
  void PlaceCursor(const TextScreen& screen, int rows);

  const TerminalCapabilities& caps_;
  ColourKind kind_;
  std::array<std::string, 256> glyphs_{};
  std::array<Drawn, kScreenColumns * kMaxScreenRows> shadow_{};
  std::array<Rgb6, 16> palette_{};
  std::optional<TerminalPalette> terminal_palette_;
  std::array<std::string, 16 * 8> looks_{};  // the SGR sequence of each colour pair
  int look_ = -1;                            // the pair the terminal is set to; -1 unknown
  std::string out_;
  bool invalid_ = true;
  bool has_blinking_cells_ = false;
  bool showing_too_small_ = false;
  int painted_mode_rows_ = 0;
  int painted_columns_ = 0;
  int painted_rows_ = 0;
  int cursor_row_ = -1;  // where the terminal's cursor stands; -1 unknown
  int cursor_column_ = -1;
  int cursor_mode_ = -1;  // 0 hidden, 1 underline, 2 block; -1 unknown
};

}  // namespace wavelorn::platform
