#pragma once
// The VGA text-mode font, read from the Linux console fonts of Debian's
// console-setup-linux package (PSF files with a Unicode table). Each code page 437
// character is found through the font's Unicode table, so the glyphs are the font
// designer's, whatever order the font keeps them in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wavelorn::platform {

inline constexpr const char* kConsoleFontDir = "/usr/share/consolefonts";
// 8 lines a character for the 80x50 mode, 16 for 80x25. The Uni2 fonts draw the
// double-line box characters and a few others with the glyphs of their neighbours; the
// FullGreek fonts of the same package have those glyphs of their own.
inline constexpr const char* kFont8File = "Uni2-VGA8.psf.gz";
inline constexpr const char* kFont8SupplementFile = "FullGreek-VGA8.psf.gz";
inline constexpr const char* kFont16File = "Uni2-VGA16.psf.gz";
inline constexpr const char* kFont16SupplementFile = "FullGreek-VGA16.psf.gz";

// A PSF font as it is stored: glyph bitmaps (8 pixels wide, one byte a line, bit 7 the
// leftmost pixel) and the Unicode points each glyph stands for.
struct PsfFont {
  int glyph_height = 0;
  std::vector<std::array<uint8_t, 32>> glyphs;
  std::vector<std::pair<char32_t, int>> unicode;  // (point, glyph), in file order

  std::optional<int> GlyphFor(char32_t point) const;
  // The point the table lists first for a glyph: the character the designer drew it for,
  // where the table gives it to several.
  std::optional<char32_t> FirstPointOf(int glyph) const;
};

// Reads a PSF 1 or PSF 2 file, gzip-compressed or not. Empty with `error` set when the
// file is missing or is not a font of 8-pixel-wide glyphs with a Unicode table.
std::optional<PsfFont> ReadPsfFont(const std::string& path, std::string& error);

// The 256 code page 437 characters in one font height.
struct TextFont {
  int height = 8;
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

// The font for a text mode of `rows` (25 or 50). Each character's glyph is looked up by
// its Unicode point (or a usual stand-in), in the fonts of its own height first, then in
// those of the other height (scaled); a glyph that a font lends to a character from
// another one is taken only when no font has one of the character's own. Empty with
// `error` set when a font file cannot be read or a character has no glyph at all.
std::optional<TextFont> LoadTextFont(int rows, std::string& error,
                                     const std::string& font_dir = kConsoleFontDir);

}  // namespace wavelorn::platform
