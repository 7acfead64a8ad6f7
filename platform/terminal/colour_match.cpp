#include "platform/terminal/colour_match.h"

#include <array>
#include <cstdio>

namespace wavelorn::platform {
namespace {

// The VGA's default text colours, 8-bit, indexed by ANSI colour number. ANSI numbers its
// colours red-green-blue where the VGA goes blue-green-red: ANSI 1 is red, VGA 1 blue.
constexpr std::array<Rgb8, 16> kAnsiReference = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

// The intensities of the six steps of xterm's colour cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int DistanceSquared(Rgb8 a, int red, int green, int blue) {
  const int dr = a.red - red;
  const int dg = a.green - green;
  const int db = a.blue - blue;
  return dr * dr + dg * dg + db * db;
}

int NearestCubeStep(int value) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    const int diff = value - kCubeLevels[step];
    const int best_diff = value - kCubeLevels[best];
    if (diff * diff < best_diff * best_diff) best = step;
  }
  return best;
}

}  // namespace

Rgb8 ToRgb8(Rgb6 colour) {
  auto scale = [](uint8_t six) { return static_cast<uint8_t>(((six & 63) * 255 + 31) / 63); };
  return Rgb8{scale(colour.red), scale(colour.green), scale(colour.blue)};
}

int NearestIndexed256(Rgb8 colour) {
  const int r = NearestCubeStep(colour.red);
  const int g = NearestCubeStep(colour.green);
  const int b = NearestCubeStep(colour.blue);
  const int cube_index = 16 + 36 * r + 6 * g + b;
  const int cube_distance = DistanceSquared(colour, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);

  // The grey ramp 232-255 runs from 8 to 238 in steps of 10.
  const int mean = (colour.red + colour.green + colour.blue) / 3;
  int grey_step = (mean - 8 + 5) / 10;
  if (grey_step < 0) grey_step = 0;
  if (grey_step > 23) grey_step = 23;
  const int grey = 8 + 10 * grey_step;
  const int grey_distance = DistanceSquared(colour, grey, grey, grey);
  return grey_distance < cube_distance ? 232 + grey_step : cube_index;
}

int NearestAnsi(Rgb8 colour, int count) {
  int best = 0;
  int best_distance = 1 << 30;
  for (int i = 0; i < count; ++i) {
    const Rgb8 ref = kAnsiReference[i];
    const int distance = DistanceSquared(colour, ref.red, ref.green, ref.blue);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

int DirectColourValue(Rgb8 colour) {
  const int packed = (colour.red << 16) | (colour.green << 8) | colour.blue;
  // Direct-colour terminal descriptions send values below 8 as the ANSI colours 0-7,
  // which the user's theme may have moved. A green of 1/255 more is invisible and
  // keeps black black.
  return packed < 8 ? packed | 0x100 : packed;
}

TerminalColour ForegroundColour(ColourKind kind, Rgb6 colour) {
  const Rgb8 rgb = ToRgb8(colour);
  switch (kind) {
    case ColourKind::kMonochrome:
      return {};
    case ColourKind::kAnsi8: {
      const int ansi = NearestAnsi(rgb, 16);
      return TerminalColour{ansi & 7, ansi >= 8};
    }
    case ColourKind::kAnsi16:
      return TerminalColour{NearestAnsi(rgb, 16), false};
    case ColourKind::kIndexed256:
      return TerminalColour{NearestIndexed256(rgb), false};
    case ColourKind::kDirect:
      return TerminalColour{DirectColourValue(rgb), false};
  }
  return {};
}

TerminalColour BackgroundColour(ColourKind kind, Rgb6 colour) {
  if (kind == ColourKind::kAnsi8) return TerminalColour{NearestAnsi(ToRgb8(colour), 8), false};
  return ForegroundColour(kind, colour);
}

std::string SgrForeground(ColourKind kind, Rgb6 colour) {
  const Rgb8 rgb = ToRgb8(colour);
  char text[32] = "";
  switch (kind) {
    case ColourKind::kMonochrome:
      break;
    case ColourKind::kAnsi8: {
      const int ansi = NearestAnsi(rgb, 16);
      std::snprintf(text, sizeof text, "\x1b[%d;%dm", ansi >= 8 ? 1 : 22, 30 + (ansi & 7));
      break;
    }
    case ColourKind::kAnsi16: {
      const int ansi = NearestAnsi(rgb, 16);
      std::snprintf(text, sizeof text, "\x1b[%dm", ansi >= 8 ? 90 + ansi - 8 : 30 + ansi);
      break;
    }
    case ColourKind::kIndexed256:
      std::snprintf(text, sizeof text, "\x1b[38;5;%dm", NearestIndexed256(rgb));
      break;
    case ColourKind::kDirect:
      std::snprintf(text, sizeof text, "\x1b[38;2;%d;%d;%dm", rgb.red, rgb.green, rgb.blue);
      break;
  }
  return text;
}

ColourKind ClassifyColours(bool has_colours, int colours, bool rgb) {
  if (!has_colours || colours < 8) return ColourKind::kMonochrome;
  if (rgb || colours >= (1 << 24)) return ColourKind::kDirect;
  if (colours >= 256) return ColourKind::kIndexed256;
  if (colours >= 16) return ColourKind::kAnsi16;
  return ColourKind::kAnsi8;
}

bool ClaimsTrueColour(std::string_view colorterm) {
  return colorterm == "truecolor" || colorterm == "24bit";
}

std::vector<std::string> DirectColourVariants(std::string_view term) {
  constexpr std::string_view kDirect = "-direct";
  if (term.empty() || term.ends_with(kDirect)) return {};
  std::string_view base = term;
  for (std::string_view suffix : {"-256color", "-88color", "-16color", "-color"}) {
    if (base.ends_with(suffix)) {
      base.remove_suffix(suffix.size());
      break;
    }
  }
  std::vector<std::string> variants{std::string(base) + std::string(kDirect)};
  if (base.starts_with("xterm-")) variants.emplace_back("xterm-direct");
  return variants;
}

}  // namespace wavelorn::platform
