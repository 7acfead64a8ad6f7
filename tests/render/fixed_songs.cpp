// Writes a fixed set of HSC songs for comparing renders across changes to the engine:
// a busy song (nine channels, a note on every row, fastest tempo) and one that uses
// every effect range of the cell encoding, pauses and instrument cells. The songs are
// written byte by byte, independent of the project's own file code, so that a change
// to that code cannot change the songs.
//
//   wavelorn_fixed_songs DIR   writes DIR/busy.hsc and DIR/effects.hsc

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kInstrumentBytes = 12;
constexpr size_t kOrderOffset = 128 * kInstrumentBytes;
constexpr size_t kPatternsOffset = kOrderOffset + 51;
constexpr size_t kPatternBytes = 64 * 9 * 2;

struct HscImage {
  explicit HscImage(int patterns) : bytes(kPatternsOffset + patterns * kPatternBytes, 0) {
    for (size_t p = 0; p < 50; ++p) bytes[kOrderOffset + p] = 0xFF;
    bytes[kOrderOffset + 50] = 0x20;
  }
  void Instrument(int i, const std::array<uint8_t, 12>& data) {
    for (size_t k = 0; k < kInstrumentBytes; ++k) bytes[i * kInstrumentBytes + k] = data[k];
  }
  void Order(int position, uint8_t pattern) { bytes[kOrderOffset + position] = pattern; }
  void Cell(int pattern, int row, int channel, uint8_t note, uint8_t effect) {
    const size_t at = kPatternsOffset + pattern * kPatternBytes + 18 * row + 2 * channel;
    bytes[at] = note;
    bytes[at + 1] = effect;
  }
  std::vector<uint8_t> bytes;
};

HscImage BusySong() {
  HscImage song(4);
  for (int i = 0; i < 9; ++i)
    song.Instrument(i, {0xE1, 0x21, 0x00, static_cast<uint8_t>(0x10 + i), 0xF4, 0xF3, 0x26, 0x36,
                        static_cast<uint8_t>(0x0A | (i & 1)), 0, 0, static_cast<uint8_t>(16 * i)});
  for (int p = 0; p < 4; ++p) song.Order(p, static_cast<uint8_t>(p));
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 64; ++row)
      for (int c = 0; c < 9; ++c)
        song.Cell(p, row, c, static_cast<uint8_t>(1 + (row * 5 + c * 7 + p * 3) % 96),
                  static_cast<uint8_t>((row + c) % 4 == 0 ? 0x12 : (row % 8 == 0 ? 0xA8 : 0)));
  song.Cell(0, 0, 0, 30, 0xF0);  // tempo 0: a row on every timer tick
  return song;
}

// Every effect byte from 0x01 to 0xFF once on some channel, beside notes and without,
// and the note codes that are no notes (pause, set instrument, out of range).
HscImage EffectsSong() {
  HscImage song(6);
  for (int i = 0; i < 40; ++i)
    song.Instrument(i, {static_cast<uint8_t>(0x01 + i), static_cast<uint8_t>(0x21 + i % 3),
                        static_cast<uint8_t>(i % 64), static_cast<uint8_t>((3 * i) % 64),
                        static_cast<uint8_t>(0xF0 | (i % 16)), static_cast<uint8_t>(0xA0 + i % 16),
                        static_cast<uint8_t>(0x30 + i % 16), static_cast<uint8_t>(0x40 + i % 16),
                        static_cast<uint8_t>(i % 16), static_cast<uint8_t>(i % 4),
                        static_cast<uint8_t>((i + 1) % 4), static_cast<uint8_t>(i * 37 % 256)});
  const uint8_t order[] = {0, 1, 2, 3, 4, 1, 5, 60};  // 60 names no pattern
  for (int p = 0; p < 8; ++p) song.Order(p, order[p]);
  int effect = 1;
  for (int p = 0; p < 4; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int c = 0; c < 9; ++c) {
        const bool with_note = (row + c + p) % 3 != 0;
        uint8_t note = static_cast<uint8_t>(with_note ? 1 + (row * 7 + c * 11 + p) % 96 : 0);
        uint8_t eff = 0;
        if ((row * 9 + c) % 5 == 2) {
          eff = static_cast<uint8_t>(effect);
          effect = effect % 255 + 1;
          // Skips and tempo changes would cut the tour short: keep those few and rare.
          if (eff == 0x01 || eff == 0xD0) eff = 0;
          if (eff >= 0xF0) eff = static_cast<uint8_t>(0xF0 + (eff % 3));
        }
        if ((row + c) % 13 == 5) note = 127;
        if ((row + 2 * c) % 17 == 3) {
          note = 128;
          eff = static_cast<uint8_t>((row * c) % 140);  // some above the last instrument
        }
        if ((row + c) % 29 == 7) note = static_cast<uint8_t>(97 + row % 30);  // no note
        song.Cell(p, row, c, note, eff);
      }
    }
  }
  song.Cell(1, 40, 3, 0, 0x01);   // skip without a note
  song.Cell(2, 50, 4, 20, 0xD0);  // skip with one
  song.Cell(3, 10, 0, 0, 0x01);   // skip with a note: no skip
  song.Cell(3, 10, 0, 12, 0x01);
  for (int row = 0; row < 64; ++row)  // slides on a held note, both ways, every depth
    song.Cell(4, row, 1, row == 0 ? 40 : 0,
              static_cast<uint8_t>(row < 22 ? 0x0A + row : 0x20 + row % 16));
  for (int t = 0; t < 16; ++t) song.Cell(5, 4 * t, 8, 50, static_cast<uint8_t>(0xF0 + t));
  song.Cell(5, 63, 0, 96, 0x1F);
  return song;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wavelorn_fixed_songs DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!Write(dir + "/busy.hsc", BusySong().bytes) ||
      !Write(dir + "/effects.hsc", EffectsSong().bytes)) {
    std::fprintf(stderr, "wavelorn_fixed_songs: cannot write to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
