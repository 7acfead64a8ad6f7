/*
 * Reads and writes a song in the HSC layout. With no header to check, the variant is told from the
 * contents of instrument 127. ReadSongFile loads the tables in file order and then interprets
 * instruments 125-127; StoreTitleAndTempo does the reverse, and WriteSongFile runs it before the
 * first byte goes out. HighestPattern decides how many patterns are written.
 */
#include "song/hsc_file.h"

#include <algorithm>

#include "song/byte_reader.h"

namespace wavelorn::song {
namespace {

constexpr int kTitleInstrument = 125;
constexpr int kMarkerInstrument = 127;
constexpr int kMarkerBytes = 11;
constexpr size_t kTitleHalfBytes = 12;

bool IsNewVariant(const Instrument& marker) {
  return std::all_of(marker.begin(), marker.begin() + kMarkerBytes,
                     [](uint8_t value) { return value == kNewVariantMarker; });
}

// With a 15-character title and `from` 12, bytes 0-2 get the last three characters and the other
// nine become spaces, so nothing of the former instrument remains.
void StoreTitleHalf(Instrument& instrument, const std::string& title, size_t from) {
  for (size_t i = 0; i < kTitleHalfBytes; ++i)
    instrument[i] = from + i < title.size() ? static_cast<uint8_t>(title[from + i]) : ' ';
}

}  // namespace

void ReadSongFile(Song& song, std::span<const uint8_t> file) {
  ByteReader reader(file);
  song.FormatDescription = kOldHscDescription;
  song.InitialTempo = 1;
  for (Instrument& instrument : song.InstrumentTable) reader.Read(instrument);
  for (int p = 0; p < kSequenceLength; ++p) song.OrderList[p] = reader.Byte();
  // The reader moves straight through the file, so without this step each pattern would start one
  // byte early.
  reader.Skip(1);
  for (Pattern& pattern : song.Patterns) reader.Read(pattern);

  const Instrument& first = song.InstrumentTable[kTitleInstrument];
  const Instrument& second = song.InstrumentTable[kTitleInstrument + 1];
  song.SongTitle.assign(first.begin(), first.end());
  song.SongTitle.append(second.begin(), second.end());
  const Instrument& marker = song.InstrumentTable[kMarkerInstrument];
  // In an old file instruments 125 and 126 are ordinary sounds, so the text taken from them is
  // dropped and the tempo stays 1.
  if (!IsNewVariant(marker)) {
    song.SongTitle.clear();
  } else {
    song.InitialTempo = marker[kInstrumentBytes - 1];
    song.FormatDescription = kNewHscDescription;
  }
}

void StoreTitleAndTempo(Song& song) {
  StoreTitleHalf(song.InstrumentTable[kTitleInstrument], song.SongTitle, 0);
  StoreTitleHalf(song.InstrumentTable[kTitleInstrument + 1], song.SongTitle, kTitleHalfBytes);
  Instrument& marker = song.InstrumentTable[kMarkerInstrument];
  std::fill(marker.begin(), marker.begin() + kMarkerBytes, kNewVariantMarker);
  marker[kInstrumentBytes - 1] = static_cast<uint8_t>(song.InitialTempo);
}

int HighestPattern(const Song& song) {
  // Starting at 0 means an order list of nothing but 255s still yields pattern 0.
  int highest = 0;
  for (int p = 0; p < kSequenceLength; ++p) {
    const int entry = song.OrderList[p];
    if (entry != kEndOfSequence && entry > highest) highest = entry;
  }
  // An order entry read from another program's file may name a pattern that does not
  // exist; the file holds the 50 there are.
  return std::min(highest, kPatternCount - 1);
}

platform::ErrorNumber WriteSongFile(Song& song, platform::FileWriter& file,
                                    const std::function<void()>& after_each_write) {
  // This overwrites instruments 125-127 in the caller's song, and they stay overwritten even if a
  // later write fails.
  StoreTitleAndTempo(song);
  // The callback runs before the error is returned, so it also runs for a write that fails.
  const auto write = [&](const uint8_t* data, size_t size) {
    const platform::ErrorNumber error = file.Write(data, size);
    if (after_each_write) after_each_write();
    return error;
  };
  for (const Instrument& instrument : song.InstrumentTable)
    if (const platform::ErrorNumber error = write(instrument.data(), instrument.size()))
      return error;
  for (int p = 0; p < kSequenceLength; ++p) {
    const auto entry = static_cast<uint8_t>(song.OrderList[p]);
    if (const platform::ErrorNumber error = write(&entry, 1)) return error;
  }
  // Goes to the file directly, so the spare byte is not a step for the callback.
  if (const platform::ErrorNumber error = file.Write(&kSpareOrderByte, 1)) return error;
  const int highest = HighestPattern(song);
  for (int k = 0; k <= highest; ++k)
    if (const platform::ErrorNumber error = write(song.Patterns[k].data(), song.Patterns[k].size()))
      return error;
  return platform::kNoError;
}

}  // namespace wavelorn::song
