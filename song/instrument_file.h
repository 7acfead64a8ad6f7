#pragma once
// Instrument files from other FM programs, whatever their kind: SBI and OPLI single
// sounds, IBK, OP2 and WOPL banks. Each is told by its signature, never by its name,
// and becomes a list of named OPL2 sounds in our 12 bytes, each with notes of what the
// file held that the 12 bytes cannot.
//
// What does not fit, and what we make of it (the same for every format):
//
// | in the file                  | becomes                                             |
// |------------------------------|-----------------------------------------------------|
// | OPL3 waveform 4 (alt. sine)  | 0, sine: bits 0-1, what the YM3812 itself plays     |
// | OPL3 waveform 5 (camel sine) | 1, half-sine: bits 0-1, as the YM3812 plays it      |
// | OPL3 waveform 6 (square)     | 0, sine (bits 0-1 would give 2, an octave higher)   |
// | OPL3 waveform 7 (der. square)| 0, sine (bits 0-1 would give 3, an octave higher)   |
// | four operators, two voices   | the first voice (first two operators) alone         |
// | a note offset                | not kept, named in the notes                        |
// | a fixed (drum) note          | not kept, named in the notes with our note name     |
// | a fine tune                  | kept only where it is ours (SBI, IBK, OPLI written  |
// |                              | by us); the formats' own fine tunes are for voice 2 |
//
// A waveform byte of any other value stays as it is: our own editors keep the unused
// bits of the register, and the YM3812 reads only bits 0-1.
//
// Waveforms 2 and 3 repeat twice in a period and sound an octave above the note. Waves
// 4 and 5 keep their pitch when cut to bits 0-1, so they keep the shape the YM3812
// gives them; 6 and 7 are square-like waves, symmetric in their two halves (odd
// harmonics only), and the sine is the one OPL2 wave with that symmetry at the same
// pitch: it is the square's own fundamental.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/song.h"

namespace wavelorn::song {

enum class InstrumentFormat { kSbi, kIbk, kOp2, kOpli, kWopl };

// "SBI instrument", "IBK bank", ...: what a listing calls the file.
std::string_view FormatName(InstrumentFormat format);

struct ForeignInstrument {
  Instrument sound{};
  std::string name;                // as stored, up to its ending zero byte; may be empty
  std::vector<std::string> notes;  // what the file held that `sound` cannot, a phrase each
  // A slot of a bank that holds no instrument: marked unused, or neither sound nor name.
  bool blank = false;
};

struct InstrumentFile {
  InstrumentFormat format = InstrumentFormat::kSbi;
  std::vector<ForeignInstrument> entries;  // entry n (from 1) is entries[n - 1]
};

// The most banks a WOPL file may hold here. Real collections hold a few; a count far
// beyond this is a broken file, and reading on would only hold memory for it.
inline constexpr int kMostWoplBanks = 256;
// The largest file any reader takes: a version 3 WOPL of kMostWoplBanks banks. A caller
// reads one byte more to tell a larger file.
inline constexpr size_t kLongestInstrumentFileBytes =
    19 + static_cast<size_t>(kMostWoplBanks) * (34 + 128 * 66);

// Reads any of the five formats from a file image. On a bad file gives nothing and
// says why in `error`, in one line.
std::optional<InstrumentFile> ReadInstrumentFile(std::span<const uint8_t> file,
                                                 std::string& error);

// The notes of an entry in one line, "; " between them.
std::string NotesText(const ForeignInstrument& entry);

}  // namespace wavelorn::song
