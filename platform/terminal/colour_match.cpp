#include "platform/terminal/colour_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

namespace wavelorn::platform {
namespace {

// What xterm shows for the 16 ANSI colours when the user has not changed them: the
// colours a terminal really shows, which are not the VGA's (ANSI 3 is a yellow, where
// the VGA's colour in that place is brown).
constexpr std::array<Rgb8, 16> kAnsiReference = {{
    {0, 0, 0},
    {205, 0, 0},
    {0, 205, 0},
    {205, 205, 0},
    {0, 0, 238},
    {205, 0, 205},
    {0, 205, 205},
    {229, 229, 229},
    {127, 127, 127},
    {255, 0, 0},
    {0, 255, 0},
    {255, 255, 0},
    {92, 92, 255},
    {255, 0, 255},
    {0, 255, 255},
    {255, 255, 255},
}};

// The intensities of the six steps of xterm's colour cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// A terminal colour may stand in for a palette colour up to this many times the squared
// distance of the best one, to keep two palette colours apart.
constexpr int kSpareColourSlack = 3;
// Squared distance below which a foreground is too close to its background to read.
constexpr int kLegibleDistanceSquared = 48 * 48;
// The contrast every pair is shown with where its palette colours have it: text that
// can be read, if not comfortably, at any size.
constexpr double kLegibleContrast = 3.0;
// How far a background may move in lightness to find a terminal colour (as a contrast
// ratio between the two): a dark background shown light, or a light one dark, leaves
// the text meant for it unreadable (dark red on 8 colours became green).
constexpr double kLargestBackgroundLightnessChange = 2.0;
// A palette colour with this spread between its components is a colour, not a grey.
constexpr int kChromaticSpread = 24;
constexpr int kGreySpread = 12;
// How much worse a grey counts as a stand-in for a colour.
constexpr int kGreyPenalty = 4;
constexpr int kOtherHalfPenalty = 2;

// WCAG 2's relative luminance and contrast ratio, the measure of what can be read.
double RelativeLuminance(Rgb8 c) {
  const auto linear = [](uint8_t value) {
    const double v = value / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double ContrastRatio(Rgb8 a, Rgb8 b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int DistanceSquared(Rgb8 a, Rgb8 b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

int Spread(Rgb8 c) {
  return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue});
}

// How well terminal colour `candidate` stands in for palette colour `wanted`, text
// colour `index`. The ANSI colours have a dim and a bright half as the text colours do,
// and a colour keeps to its own half where it can.
int MatchCost(Rgb8 wanted, int index, int candidate) {
  const Rgb8 shown = TerminalReference(candidate);
  int cost = DistanceSquared(wanted, shown);
  if (Spread(wanted) >= kChromaticSpread && Spread(shown) <= kGreySpread) cost *= kGreyPenalty;
  if (candidate < 16 && (index < 8) != (candidate < 8)) cost *= kOtherHalfPenalty;
  return cost;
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

std::vector<int> Candidates(ColourKind kind, bool foreground) {
  std::vector<int> candidates;
  int first = 0;
  int last = -1;
  switch (kind) {
    case ColourKind::kAnsi8:
    case ColourKind::kAnsi16:
      // Backgrounds from the dim eight only, as the VGA's are: the bright ones are as
      // light as the text that the screens put on their backgrounds.
      last = foreground ? 15 : 7;
      break;
    case ColourKind::kIndexed256:
      first = 16;
      last = 255;
      break;
    case ColourKind::kMonochrome:
    case ColourKind::kDirect:
      break;
  }
  for (int i = first; i <= last; ++i) candidates.push_back(i);
  return candidates;
}

// Gives each palette colour the terminal colour that shows it best, best matches first,
// so that the closest pairs win; a colour whose best is taken by a different colour
// moves to a free one that is nearly as good, or shares when none is. With
// `keep_lightness`, a colour is shown only by terminal colours of about its lightness
// where there are any.
std::array<int, 16> Assign(const std::array<Rgb8, 16>& palette, const std::vector<int>& candidates,
                           int palette_size, bool keep_lightness) {
  std::array<int, 16> chosen{};
  if (candidates.empty()) return chosen;
  std::array<bool, 16> any_close{};
  const auto close_in_lightness = [&](int i, int candidate) {
    return ContrastRatio(palette[i], TerminalReference(candidate)) <=
           kLargestBackgroundLightnessChange;
  };
  if (keep_lightness) {
    for (int i = 0; i < palette_size; ++i)
      for (int candidate : candidates)
        any_close[i] = any_close[i] || close_in_lightness(i, candidate);
  }
  const auto allowed = [&](int i, int candidate) {
    return !keep_lightness || !any_close[i] || close_in_lightness(i, candidate);
  };
  std::vector<std::tuple<int, int, int>> matches;  // cost, palette colour, candidate
  std::array<int, 16> best_cost{};
  std::array<int, 16> best_candidate{};
  for (int i = 0; i < palette_size; ++i) {
    best_cost[i] = -1;
    for (int candidate : candidates) {
      if (!allowed(i, candidate)) continue;
      const int cost = MatchCost(palette[i], i, candidate);
      matches.emplace_back(cost, i, candidate);
      if (best_cost[i] < 0 || cost < best_cost[i]) {
        best_cost[i] = cost;
        best_candidate[i] = candidate;
      }
    }
  }
  std::sort(matches.begin(), matches.end());
  std::array<bool, 16> assigned{};
  std::vector<int> owner(256, -1);
  for (const auto& [cost, i, candidate] : matches) {
    if (assigned[i]) continue;
    const int holder = owner[candidate];
    if (holder >= 0 && !(palette[holder] == palette[i])) continue;
    if (cost > best_cost[i] * kSpareColourSlack + 16) continue;
    chosen[i] = candidate;
    assigned[i] = true;
    owner[candidate] = i;
  }
  for (int i = 0; i < palette_size; ++i)
    if (!assigned[i]) chosen[i] = best_candidate[i];
  // Taking the best first can leave a colour with a poor second choice that a swap
  // would have spared it (VGA brown takes red from a dusty red that then has to go
  // yellow): swap while that lowers the total.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i < palette_size; ++i) {
      for (int j = i + 1; j < palette_size; ++j) {
        if (chosen[i] == chosen[j] || !assigned[i] || !assigned[j]) continue;
        if (!allowed(i, chosen[j]) || !allowed(j, chosen[i])) continue;
        const int now = MatchCost(palette[i], i, chosen[i]) + MatchCost(palette[j], j, chosen[j]);
        const int after = MatchCost(palette[i], i, chosen[j]) + MatchCost(palette[j], j, chosen[i]);
        if (after < now) {
          std::swap(chosen[i], chosen[j]);
          swapped = true;
        }
      }
    }
  }
  return chosen;
}

int Luminance(Rgb8 colour) { return 3 * colour.red + 6 * colour.green + colour.blue; }

int Packed(Rgb8 c) { return (c.red << 16) | (c.green << 8) | c.blue; }

std::string Parameters(ColourKind kind, bool background, int colour, Rgb8 rgb) {
  char text[32] = "";
  const int base = background ? 40 : 30;
  switch (kind) {
    case ColourKind::kMonochrome:
      break;
    case ColourKind::kAnsi8:
      std::snprintf(text, sizeof text, "%d", base + (colour & 7));
      break;
    case ColourKind::kAnsi16:
      std::snprintf(text, sizeof text, "%d", colour < 8 ? base + colour : base + 60 + colour - 8);
      break;
    case ColourKind::kIndexed256:
      std::snprintf(text, sizeof text, "%d;5;%d", base + 8, colour);
      break;
    case ColourKind::kDirect:
      std::snprintf(text, sizeof text, "%d;2;%d;%d;%d", base + 8, rgb.red, rgb.green, rgb.blue);
      break;
  }
  return text;
}

}  // namespace

Rgb8 ToRgb8(Rgb6 colour) {
  auto scale = [](uint8_t six) { return static_cast<uint8_t>(((six & 63) * 255 + 31) / 63); };
  return Rgb8{scale(colour.red), scale(colour.green), scale(colour.blue)};
}

Rgb8 TerminalReference(int index) {
  if (index < 16) return kAnsiReference[static_cast<size_t>(std::max(index, 0))];
  if (index < 232) {
    const int cube = index - 16;
    return Rgb8{static_cast<uint8_t>(kCubeLevels[cube / 36]),
                static_cast<uint8_t>(kCubeLevels[cube / 6 % 6]),
                static_cast<uint8_t>(kCubeLevels[cube % 6])};
  }
  const auto grey = static_cast<uint8_t>(8 + 10 * (std::min(index, 255) - 232));
  return Rgb8{grey, grey, grey};
}

int NearestIndexed256(Rgb8 colour) {
  const int r = NearestCubeStep(colour.red);
  const int g = NearestCubeStep(colour.green);
  const int b = NearestCubeStep(colour.blue);
  const int cube_index = 16 + 36 * r + 6 * g + b;
  const int cube_distance = DistanceSquared(colour, TerminalReference(cube_index));

  // The grey ramp 232-255 runs from 8 to 238 in steps of 10.
  const int mean = (colour.red + colour.green + colour.blue) / 3;
  const int grey_step = std::clamp((mean - 8 + 5) / 10, 0, 23);
  const int grey_distance = DistanceSquared(colour, TerminalReference(232 + grey_step));
  return grey_distance < cube_distance ? 232 + grey_step : cube_index;
}

TerminalPalette::TerminalPalette(ColourKind kind, const std::array<Rgb6, 16>& palette)
    : kind_(kind) {
  for (int i = 0; i < 16; ++i) rgb_[i] = ToRgb8(palette[i]);
  foreground_ = Assign(rgb_, Candidates(kind, true), 16, false);
  // The 256 colours have a colour of about every lightness; the ANSI ones do not.
  const bool few_colours = kind == ColourKind::kAnsi8 || kind == ColourKind::kAnsi16;
  background_ = Assign(rgb_, Candidates(kind, false), 8, few_colours);
  const std::vector<int> candidates = Candidates(kind, true);
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      int chosen = foreground_[fg];
      // Text in its background's colour (a blinking character in its dark phase) must
      // vanish into it, whatever the two halves of the palette were matched to.
      if (rgb_[fg] == rgb_[bg]) chosen = background_[bg];
      if (!candidates.empty() && !(rgb_[fg] == rgb_[bg])) {
        const Rgb8 behind = TerminalReference(background_[bg]);
        // As far apart, and as readable, as the palette has them, up to what reads well.
        const int required = std::min(DistanceSquared(rgb_[fg], rgb_[bg]), kLegibleDistanceSquared);
        const double required_contrast =
            std::min(ContrastRatio(rgb_[fg], rgb_[bg]), kLegibleContrast);
        const auto legible = [&](int candidate) {
          const Rgb8 shown = TerminalReference(candidate);
          return DistanceSquared(shown, behind) >= required &&
                 ContrastRatio(shown, behind) >= required_contrast;
        };
        if (!legible(chosen)) {
          int best_cost = -1;
          for (int candidate : candidates) {
            if (!legible(candidate)) continue;
            const int cost = MatchCost(rgb_[fg], fg, candidate);
            if (best_cost < 0 || cost < best_cost) {
              best_cost = cost;
              chosen = candidate;
            }
          }
        }
      }
      pair_foreground_[fg * 8 + bg] = chosen;
    }
  }
}

TerminalColour TerminalPalette::Background(int background) const {
  background &= 7;
  if (kind_ == ColourKind::kDirect) return TerminalColour{Packed(rgb_[background]), false};
  return TerminalColour{background_[background], false};
}

TerminalColour TerminalPalette::Foreground(int foreground, int background) const {
  foreground &= 15;
  background &= 7;
  if (kind_ == ColourKind::kDirect) return TerminalColour{Packed(rgb_[foreground]), false};
  const int colour = pair_foreground_[foreground * 8 + background];
  if (kind_ == ColourKind::kAnsi8) return TerminalColour{colour & 7, colour >= 8};
  return TerminalColour{colour, false};
}

std::string TerminalPalette::SgrParameters(int foreground, int background) const {
  foreground &= 15;
  background &= 7;
  if (kind_ == ColourKind::kMonochrome)
    return Luminance(rgb_[background]) > Luminance(rgb_[foreground]) ? "7" : "";
  const TerminalColour fg = Foreground(foreground, background);
  const TerminalColour bg = Background(background);
  std::string text = fg.bold ? "1;" : "";
  text += Parameters(kind_, true, bg.colour, rgb_[background]);
  text += ';';
  text += Parameters(kind_, false, fg.colour, rgb_[foreground]);
  return text;
}

std::string TerminalPalette::SgrForeground(int foreground) const {
  if (kind_ == ColourKind::kMonochrome) return {};
  const TerminalColour fg = Foreground(foreground, 0);
  std::string text = "\x1b[";
  if (kind_ == ColourKind::kAnsi8) text += fg.bold ? "1;" : "22;";
  return text + Parameters(kind_, false, fg.colour, rgb_[foreground & 15]) + "m";
}

std::array<Rgb6, 16> ScreenPalette(const TextScreen& screen) {
  std::array<Rgb6, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = screen.TextColour(i);
  return palette;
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

std::optional<ColourKind> ParseColourKind(std::string_view name) {
  if (name == "24bit" || name == "truecolor") return ColourKind::kDirect;
  if (name == "256") return ColourKind::kIndexed256;
  if (name == "16") return ColourKind::kAnsi16;
  if (name == "8") return ColourKind::kAnsi8;
  if (name == "mono") return ColourKind::kMonochrome;
  return std::nullopt;
}

}  // namespace wavelorn::platform
