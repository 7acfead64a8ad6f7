#include "platform/window/vga_font.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

namespace wavelorn::platform {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02 | 0x04;
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr size_t kLargestFontFile_bytes = 1 << 20;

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

// A glyph of one height drawn in another: lines doubled, or pairs of lines merged.
std::array<uint8_t, 16> Rescaled(const std::array<uint8_t, 32>& glyph, int from_height,
                                 int to_height) {
  std::array<uint8_t, 16> out{};
  for (int line = 0; line < to_height && line < 16; ++line) {
    if (to_height >= from_height) {
      out[line] = glyph[line * from_height / to_height];
    } else {
      const int first = line * from_height / to_height;
      const int last = (line + 1) * from_height / to_height;
      for (int l = first; l < last; ++l) out[line] |= glyph[l];
    }
  }
  return out;
}

std::optional<int> GlyphOrStandIn(const PsfFont& font, char32_t point) {
  if (auto glyph = font.GlyphFor(point)) return glyph;
  for (const auto& [wanted, stand_in] : kStandIns) {
    if (wanted != point) continue;
    if (auto glyph = font.GlyphFor(stand_in)) return glyph;
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> PsfFont::GlyphFor(char32_t point) const {
  for (const auto& [p, glyph] : unicode)
    if (p == point) return glyph;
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
  const std::string own_file = font_dir + "/" + (rows == 50 ? kFont8File : kFont16File);
  const std::string other_file = font_dir + "/" + (rows == 50 ? kFont16File : kFont8File);
  const std::optional<PsfFont> own = ReadPsfFont(own_file, error);
  if (!own) return std::nullopt;
  std::optional<PsfFont> other;  // read only when the own font lacks a character

  TextFont text_font;
  text_font.height = rows == 50 ? 8 : 16;
  for (int code = 0; code < 256; ++code) {
    const char32_t point = Cp437ToUnicode(static_cast<uint8_t>(code));
    auto& out = text_font.glyphs[code];
    if (const auto glyph = GlyphOrStandIn(*own, point)) {
      out = Rescaled(own->glyphs[*glyph], own->glyph_height, text_font.height);
      continue;
    }
    if (!other) {
      other = ReadPsfFont(other_file, error);
      if (!other) return std::nullopt;
    }
    const auto glyph = GlyphOrStandIn(*other, point);
    if (!glyph) {
      error = "the console fonts have no glyph for code page 437 character " + std::to_string(code);
      return std::nullopt;
    }
    out = Rescaled(other->glyphs[*glyph], other->glyph_height, text_font.height);
  }
  return text_font;
}

}  // namespace wavelorn::platform
