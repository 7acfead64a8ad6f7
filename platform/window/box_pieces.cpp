#include "platform/window/box_pieces.h"

#include <algorithm>
#include <bit>

namespace wavelorn::platform {
namespace {

// Each piece's arms, up, down, left, right: 0 none, 1 single, 2 double.
struct MixedPiece {
  int code;
  std::array<int, 4> arms;
};
constexpr std::array<MixedPiece, 18> kMixedPieces = {{
    {181, {1, 1, 2, 0}}, {182, {2, 2, 1, 0}}, {183, {0, 2, 1, 0}}, {184, {0, 1, 2, 0}},
    {189, {2, 0, 1, 0}}, {190, {1, 0, 2, 0}}, {198, {1, 1, 0, 2}}, {199, {2, 2, 0, 1}},
    {207, {1, 0, 2, 2}}, {208, {2, 0, 1, 1}}, {209, {0, 1, 2, 2}}, {210, {0, 2, 1, 1}},
    {211, {2, 0, 0, 1}}, {212, {1, 0, 0, 2}}, {213, {0, 1, 0, 2}}, {214, {0, 2, 0, 1}},
    {215, {2, 2, 1, 1}}, {216, {1, 1, 2, 2}},
}};

const MixedPiece* Find(int code) {
  const auto* found = std::find_if(kMixedPieces.begin(), kMixedPieces.end(),
                                   [code](const MixedPiece& p) { return p.code == code; });
  return found == kMixedPieces.end() ? nullptr : found;
}

// The lines (first, last) a horizontal line inks, empty when it inks none or not across.
std::optional<std::pair<int, int>> InkedLines(const GlyphLines& glyph, int height) {
  int first = -1;
  int last = -1;
  for (int line = 0; line < height; ++line) {
    if (glyph[line] == 0) continue;
    if (glyph[line] != 0xFF) return std::nullopt;
    if (first < 0) first = line;
    last = line;
  }
  if (first < 0) return std::nullopt;
  return std::pair{first, last};
}

}  // namespace

bool IsMixedBoxPiece(int code) { return Find(code) != nullptr; }

std::optional<GlyphLines> ComposeMixedBoxPiece(int code, int height, const GlyphLines& single_down,
                                               const GlyphLines& double_down,
                                               const GlyphLines& single_across,
                                               const GlyphLines& double_across) {
  const MixedPiece* piece = Find(code);
  if (piece == nullptr || height <= 0 || height > 16) return std::nullopt;
  const auto [up, down, left, right] = piece->arms;
  const int vertical_kind = std::max(up, down);
  const int horizontal_kind = std::max(left, right);
  const GlyphLines& vertical = vertical_kind == 2 ? double_down : single_down;
  const uint8_t stroke = vertical[0];
  if (stroke == 0 || std::any_of(vertical.begin(), vertical.begin() + height,
                                 [stroke](uint8_t b) { return b != stroke; }))
    return std::nullopt;
  const auto across = InkedLines(horizontal_kind == 2 ? double_across : single_across, height);
  if (!across) return std::nullopt;

  // Columns counted from the left, bit 7 first.
  const int first_column = std::countl_zero(stroke);
  const int last_column = 7 - std::countr_zero(stroke);
  const bool runs_down_through = up != 0 && down != 0;
  const bool runs_across_through = left != 0 && right != 0;
  // A stroke ending at a double line that runs through stops at its near line; at a
  // corner it reaches the far one. A single line is one line, so both are the same.
  const bool stop_near_across = horizontal_kind == 2 && runs_across_through;
  const bool stop_near_down = vertical_kind == 2 && runs_down_through;

  int top = 0;
  int bottom = height - 1;
  if (!up) top = stop_near_across ? across->second : across->first;
  if (!down) bottom = stop_near_across ? across->first : across->second;
  int leftmost = 0;
  int rightmost = 7;
  if (!left) leftmost = stop_near_down ? last_column : first_column;
  if (!right) rightmost = stop_near_down ? first_column : last_column;
  const auto columns = static_cast<uint8_t>((0xFF >> leftmost) & (0xFF << (7 - rightmost)));

  const GlyphLines& horizontal = horizontal_kind == 2 ? double_across : single_across;
  GlyphLines out{};
  for (int line = 0; line < height; ++line) {
    if (line >= top && line <= bottom) out[line] |= stroke;
    if (horizontal[line] != 0) out[line] |= columns;
  }
  return out;
}

}  // namespace wavelorn::platform
