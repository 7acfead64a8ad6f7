#include "platform/window/vga_font.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/window/box_pieces.h"

namespace wavelorn::platform {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02 | 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr size_t kLargestFontFile_bytes = 1 << 20;
// The 8-line fonts of console-setup draw the Greek letters and the signs after them
// (code page 437's 224-240) with glyphs of other characters: Sigma as a box corner,
// pi as the triple bar. Those characters come from the 16-line fonts instead.
constexpr int kFirstFaulty8LineCode = 224;
constexpr int kLastFaulty8LineCode = 240;

// Shapes that fonts often draw under a neighbouring Unicode point.
constexpr std::pair<char32_t, char32_t> kStandIns[] = {
    {U'\u25BA', U'\u25B6'}, {U'\u25BA', U'\u25B8'}, {U'\u25C4', U'\u25C0'},
    {U'\u25C4', U'\u25C2'}, {U'\u00A0', U' '},
};

bool ReadWholeGzipFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // gzread passes a file that is not compressed through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path + ": " + std::strerror(errno ? errno : ENOENT);
    return false;
  }
  uint8_t buffer[8192];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > kLargestFontFile_bytes) break;
  }
  const bool failed = got < 0 || bytes.size() > kLargestFontFile_bytes;
  gzclose(file);
  if (failed) {
    error = "cannot read " + path + ": not a console font";
    return false;
  }
  return true;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One UTF-8 character from `bytes` at `at`, which moves past it; U+FFFD when malformed.
char32_t NextUtf8(const std::vector<uint8_t>& bytes, size_t& at, size_t end) {
  const uint8_t lead = bytes[at++];
  int follow = 0;
  char32_t point = lead;
  if (lead >= 0xF0) {
    follow = 3;
    point = lead & 0x07;
  } else if (lead >= 0xE0) {
    follow = 2;
    point = lead & 0x0F;
  } else if (lead >= 0xC0) {
    follow = 1;
    point = lead & 0x1F;
  } else if (lead >= 0x80) {
    return U'\uFFFD';
  }
  for (int i = 0; i < follow; ++i) {
    if (at >= end || (bytes[at] & 0xC0) != 0x80) return U'\uFFFD';
    point = (point << 6) | (bytes[at++] & 0x3F);
  }
  return point;
}

bool ReadGlyphs(const std::vector<uint8_t>& bytes, size_t offset, int count, int height,
                PsfFont& font) {
  if (height <= 0 || height > 32 || offset + static_cast<size_t>(count) * height > bytes.size())
    return false;
  font.glyph_height = height;
  font.glyphs.assign(count, {});
  for (int g = 0; g < count; ++g)
    std::copy_n(bytes.begin() + static_cast<long>(offset + static_cast<size_t>(g) * height), height,
                font.glyphs[g].begin());
  return true;
}

bool ParsePsf1(const std::vector<uint8_t>& bytes, PsfFont& font) {
  if (bytes.size() < 4) return false;
  const uint8_t mode = bytes[2];
  const int count = (mode & kPsf1Mode512) ? 512 : 256;
  if (!(mode & kPsf1ModeHasTable) || !ReadGlyphs(bytes, 4, count, bytes[3], font)) return false;
  size_t at = 4 + static_cast<size_t>(count) * bytes[3];
  int glyph = 0;
  bool in_sequence = false;
  while (at + 1 < bytes.size() && glyph < count) {
    const char32_t value = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (value == 0xFFFE) {
      in_sequence = true;  // combining sequences: not single characters
    } else if (!in_sequence) {
      font.unicode.emplace_back(value, glyph);
    }
  }
  return true;
}

bool ParsePsf2(const std::vector<uint8_t>& bytes, PsfFont& font) {
  if (bytes.size() < 32) return false;
  const uint32_t header_size = Le32(bytes, 8);
  const uint32_t flags = Le32(bytes, 12);
  const uint32_t count = Le32(bytes, 16);
  const uint32_t glyph_size = Le32(bytes, 20);
  const uint32_t height = Le32(bytes, 24);
  const uint32_t width = Le32(bytes, 28);
  if (width != 8 || glyph_size != height || !(flags & kPsf2HasTable) || count > 4096) return false;
  if (!ReadGlyphs(bytes, header_size, static_cast<int>(count), static_cast<int>(height), font))
    return false;
  size_t at = header_size + static_cast<size_t>(count) * glyph_size;
  int glyph = 0;
  bool in_sequence = false;
  while (at < bytes.size() && glyph < static_cast<int>(count)) {
    if (bytes[at] == 0xFF) {
      ++at;
      ++glyph;
      in_sequence = false;
    } else if (bytes[at] == 0xFE) {
      ++at;
      in_sequence = true;
    } else {
      const char32_t point = NextUtf8(bytes, at, bytes.size());
      if (!in_sequence) font.unicode.emplace_back(point, glyph);
    }
  }
  return true;
}

using Lines = GlyphLines;

bool Blank(const Lines& lines) {
  return std::all_of(lines.begin(), lines.end(), [](uint8_t b) { return b == 0; });
}

// A glyph of one height drawn in another. Doubling each line is exact. Halving keeps the
// inked lines and drops the repeats that the taller fonts draw strokes with, so dots and
// bars stay apart; only a glyph that is still too tall is sampled.
Lines Rescaled(const std::array<uint8_t, 32>& glyph, int from_height, int to_height) {
  Lines out{};
  if (to_height >= from_height) {
    for (int line = 0; line < to_height && line < 16; ++line)
      out[line] = glyph[line * from_height / to_height];
    return out;
  }
  int first = 0;
  int last = from_height - 1;
  while (first <= last && glyph[first] == 0) ++first;
  while (last >= first && glyph[last] == 0) --last;
  if (first > last) return out;
  std::vector<uint8_t> inked(glyph.begin() + first, glyph.begin() + last + 1);
  // The shorter fonts leave their last line for descenders and the space between rows.
  const size_t room = static_cast<size_t>(to_height - 1);
  while (inked.size() > room) {
    const auto repeat = std::adjacent_find(inked.begin(), inked.end());
    if (repeat == inked.end()) break;
    inked.erase(repeat);
  }
  if (inked.size() > static_cast<size_t>(to_height)) {
    std::vector<uint8_t> sampled(static_cast<size_t>(to_height));
    for (size_t i = 0; i < sampled.size(); ++i)
      sampled[i] = inked[i * inked.size() / sampled.size()];
    inked = sampled;
  }
  const int top =
      std::min(first * to_height / from_height, to_height - static_cast<int>(inked.size()));
  std::copy(inked.begin(), inked.end(), out.begin() + top);
  return out;
}

bool FaultyIn8Lines(int code) {
  return code >= kFirstFaulty8LineCode && code <= kLastFaulty8LineCode;
}

struct FoundGlyph {
  int glyph;
  char32_t point;  // the point it was found under: the character's, or a usual stand-in
};

std::optional<FoundGlyph> GlyphOrStandIn(const PsfFont& font, char32_t point) {
  if (auto glyph = font.GlyphFor(point)) return FoundGlyph{*glyph, point};
  for (const auto& [wanted, stand_in] : kStandIns) {
    if (wanted != point) continue;
    if (auto glyph = font.GlyphFor(stand_in)) return FoundGlyph{*glyph, stand_in};
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> PsfFont::GlyphFor(char32_t point) const {
  for (const auto& [p, glyph] : unicode)
    if (p == point) return glyph;
  return std::nullopt;
}

std::optional<char32_t> PsfFont::FirstPointOf(int glyph) const {
  for (const auto& [p, g] : unicode)
    if (g == glyph) return p;
  return std::nullopt;
}

std::optional<PsfFont> ReadPsfFont(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeGzipFile(path, bytes, error)) return std::nullopt;
  PsfFont font;
  bool parsed = false;
  if (bytes.size() >= 2 && std::equal(kPsf1Magic, kPsf1Magic + 2, bytes.begin())) {
    parsed = ParsePsf1(bytes, font);
  } else if (bytes.size() >= 4 && std::equal(kPsf2Magic, kPsf2Magic + 4, bytes.begin())) {
    parsed = ParsePsf2(bytes, font);
  }
  if (!parsed) {
    error = path + " is not a console font with a Unicode table";
    return std::nullopt;
  }
  return font;
}

std::optional<TextFont> LoadTextFont(int rows, std::string& error, const std::string& font_dir) {
  const int height = rows == 50 ? 8 : 16;
  const std::vector<const char*> own_files =
      rows == 50 ? std::vector<const char*>{kFont8File, kFont8SupplementFile}
                 : std::vector<const char*>{kFont16File, kFont16SupplementFile};
  const std::vector<const char*> other_files =
      rows == 50 ? std::vector<const char*>{kFont16SupplementFile, kFont16File}
                 : std::vector<const char*>{kFont8SupplementFile, kFont8File};

  // Each font's glyph for each character, in this mode's height, and whether it is a
  // stand-in there: the font's table lists the slot under another character first (its
  // double lines drawn with the single-line glyph, say), or another character that owns
  // its slot has the very same bitmap. Characters the font draws wrongly (the 8-line
  // Greek) are never taken from it, so their bitmaps make no one else a stand-in: the
  // 8-line Sigma is drawn with the bitmap of the box piece 195, which stays 195's own.
  // Blanks are shared on the VGA too (0, 32, 255).
  struct Candidates {
    std::array<std::optional<Lines>, 256> glyphs;
    std::array<bool, 256> shared{};
  };
  const auto read_candidates = [&](const char* file) -> std::optional<Candidates> {
    auto font = ReadPsfFont(font_dir + "/" + file, error);
    if (!font) return std::nullopt;
    Candidates c;
    std::array<bool, 256> owns_slot{};
    for (int code = 0; code < 256; ++code) {
      const char32_t point = Cp437ToUnicode(static_cast<uint8_t>(code));
      const auto found = GlyphOrStandIn(*font, point);
      if (!found) continue;
      c.glyphs[code] = Rescaled(font->glyphs[found->glyph], font->glyph_height, height);
      owns_slot[code] = font->FirstPointOf(found->glyph) == found->point;
    }
    const auto taken = [&](int code) { return font->glyph_height != 8 || !FaultyIn8Lines(code); };
    for (int a = 0; a < 256; ++a) {
      if (!c.glyphs[a] || Blank(*c.glyphs[a])) continue;
      c.shared[a] = !owns_slot[a];
      for (int b = 0; b < 256 && !c.shared[a]; ++b)
        c.shared[a] = b != a && taken(b) && owns_slot[b] && c.glyphs[b] == c.glyphs[a];
    }
    return c;
  };
  std::vector<Candidates> own;
  std::vector<Candidates> other;
  for (const char* file : own_files) {
    auto c = read_candidates(file);
    if (!c) return std::nullopt;
    own.push_back(std::move(*c));
  }
  for (const char* file : other_files) {
    auto c = read_candidates(file);
    if (!c) return std::nullopt;
    other.push_back(std::move(*c));
  }

  TextFont text_font;
  text_font.height = height;
  for (int code = 0; code < 256; ++code) {
    const bool own_is_faulty = height == 8 && FaultyIn8Lines(code);
    std::optional<Lines> chosen;
    // A glyph of its own in this height; then one of its own in the other height; then
    // whatever stand-in a font has.
    for (const auto* fonts : {&own, &other}) {
      if (fonts == &own && own_is_faulty) continue;
      for (const Candidates& c : *fonts) {
        if (!chosen && c.glyphs[code] && !c.shared[code]) chosen = c.glyphs[code];
      }
    }
    for (const auto* fonts : {&own, &other}) {
      for (const Candidates& c : *fonts) {
        if (!chosen && c.glyphs[code]) chosen = c.glyphs[code];
      }
    }
    if (!chosen) {
      error = "the console fonts in " + font_dir + " have no glyph for code page 437 character " +
              std::to_string(code);
      return std::nullopt;
    }
    text_font.glyphs[code] = *chosen;
  }
  if (height == 8) {
    const auto& g = text_font.glyphs;
    for (int code = 0; code < 256; ++code) {
      if (!IsMixedBoxPiece(code)) continue;
      const auto piece = ComposeMixedBoxPiece(code, height, g[179], g[186], g[196], g[205]);
      if (!piece) {
        error = "the console fonts in " + font_dir + " have no straight box lines";
        return std::nullopt;
      }
      text_font.glyphs[code] = *piece;
    }
  }
  return text_font;
}

}  // namespace wavelorn::platform
