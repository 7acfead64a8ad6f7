#pragma once
// The box pieces of code page 437 that meet a single line with a double one (181-184,
// 189, 190, 198, 199 and 207-216), drawn from a font's own four lines.
//
// The 8-line console fonts have no usable glyphs for them: the Uni2 font draws them with
// its single-line pieces, and the FullGreek font with strokes one pixel wide that do not
// meet the two-pixel lines of every other piece. The VGA drew each as its lines: a
// stroke that ends at a double line running through reaches its near line only, one that
// turns a corner reaches the far line, so the pieces join their neighbours on all sides.

#include <array>
#include <cstdint>
#include <optional>

namespace wavelorn::platform {

using GlyphLines = std::array<uint8_t, 16>;

// Whether `code` is one of those pieces.
bool IsMixedBoxPiece(int code);

// The piece in `height` lines, made of the strokes of the font's single and double
// vertical lines (179, 186: each line of the glyph the same) and its single and double
// horizontal lines (196, 205). Empty for any other code, or when the lines given are not
// straight lines.
std::optional<GlyphLines> ComposeMixedBoxPiece(int code, int height, const GlyphLines& single_down,
                                               const GlyphLines& double_down,
                                               const GlyphLines& single_across,
                                               const GlyphLines& double_across);

}  // namespace wavelorn::platform
