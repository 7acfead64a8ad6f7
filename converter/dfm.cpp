#include "converter/dfm.h"

#include <algorithm>
#include <array>
#include <string>

#include "song/byte_reader.h"

namespace wavelorn::converter {
namespace {

constexpr size_t kDfmInstrumentBytes = 11;
constexpr size_t kTitleBytes = 24;
constexpr int kDfmOrderEntries = 128;
constexpr uint8_t kSkipEffect = 0xE0;
constexpr uint8_t kEffectFollows = 0x80;

// Where each tracker instrument byte comes from in a DFM instrument (0 = none). DFM
// keeps modulator before carrier in each register group, the tracker the reverse, and
// puts feedback/connection last.
constexpr std::array<int, song::kInstrumentBytes> kSourceByte = {2, 1, 4,  3,  6, 5,
                                                                 8, 7, 11, 10, 9, 0};

song::Instrument ConvertInstrument(const std::array<uint8_t, kDfmInstrumentBytes>& dfm) {
  song::Instrument instrument{};
  for (size_t k = 0; k < instrument.size(); ++k)
    instrument[k] = kSourceByte[k] == 0 ? 0 : dfm[static_cast<size_t>(kSourceByte[k] - 1)];
  return instrument;
}

// Pattern numbers past the tracker's 50 have no place in its song; the sequence
// editor, too, turns any entry above 49 into the end of the sequence.
int16_t ConvertOrderEntry(uint8_t entry) {
  return entry < song::kPatternCount ? entry : song::kEndOfSequence;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

int TempoOfSpeed(int speed) {
  if (speed <= 4) return 0;
  if (speed <= 10) return 1;
  if (speed <= 16) return 2;
  if (speed <= 22) return 3;
  return 4;
}

std::pair<uint8_t, uint8_t> ConvertCell(uint8_t note_byte, uint8_t effect_byte) {
  const int octave = (note_byte >> 4) & 7;
  int code = note_byte & 15;
  if (code == 15) code = 0;
  const int n = std::max(12 * octave + code - 1, 0);
  auto note = static_cast<uint8_t>(n);
  uint8_t effect = 0;
  if ((note_byte & kEffectFollows) == 0) return {note, effect};

  const uint8_t f = effect_byte;
  const int p = f & 31;
  // Volume and tempo take four bits in the tracker: a larger parameter would turn the
  // volume into the skip effect 0xD0 or the tempo into no byte at all, so it stops at
  // the largest, 15.
  const int p4 = std::min(p, 15);
  if (f == kSkipEffect) {
    effect = n != 0 ? 0xD0 : 0x01;
    return {note, effect};
  }
  if (f & 0x40) effect = static_cast<uint8_t>(0xC0 + p4);
  if (f & 0x80) effect = static_cast<uint8_t>(0xF0 + p4);
  if (f & 0x20) {
    if (n == 0) {
      note = song::kSetInstrumentNote;
      effect = static_cast<uint8_t>(p);
    } else {
      effect = static_cast<uint8_t>(0x30 + p);
    }
  }
  if ((f & 0xE0) == 0) effect = static_cast<uint8_t>(p);
  return {note, effect};
}

void ConvertDfm(std::span<const uint8_t> file, song::Song& song,
                const std::function<void(int record, int records)>& before_record) {
  song::ByteReader reader(file);
  reader.Skip(4 + 2 + 1);
  std::string title(kTitleBytes, ' ');
  for (char& ch : title) ch = static_cast<char>(reader.Byte());
  reader.Skip(8);
  const int speed = reader.Byte();
  reader.Skip(kDfmInstruments * 12);

  for (int i = 0; i < kDfmInstruments; ++i) {
    std::array<uint8_t, kDfmInstrumentBytes> dfm{};
    reader.Read(dfm);
    song.InstrumentTable[i] = ConvertInstrument(dfm);
  }
  for (int p = 0; p < kDfmOrderEntries; ++p) {
    const uint8_t entry = reader.Byte();
    if (p < song::kOrderListLength) song.OrderList[p] = ConvertOrderEntry(entry);
  }

  const int records = reader.Byte();
  for (int c = 1; c <= records && !reader.AtEnd(); ++c) {
    if (before_record) before_record(c, records);
    const int number = reader.Byte();
    song::Pattern pattern{};
    for (int cell = 0; cell < kDfmCellsPerPattern; ++cell) {
      const uint8_t note_byte = reader.Byte();
      const uint8_t effect_byte = (note_byte & kEffectFollows) ? reader.Byte() : 0;
      const auto [note, effect] = ConvertCell(note_byte, effect_byte);
      pattern[static_cast<size_t>(2 * cell)] = note;
      pattern[static_cast<size_t>(2 * cell + 1)] = effect;
    }
    // Records for patterns the tracker does not have are read past and dropped.
    if (number < song::kPatternCount) song.Patterns[number] = pattern;
  }

  song.SongTitle = TrimBlanks(title);
  song.InitialTempo = static_cast<int16_t>(TempoOfSpeed(speed));
}

}  // namespace wavelorn::converter
