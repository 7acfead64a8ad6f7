/*
 * Recognises an instrument file by its first bytes and passes it to the matching reader; `parts`
 * holds helpers the readers share. The SBI, IBK and OP2 readers fill an entry's sound, let
 * MakeOpl2 replace OPL3 waveforms in it, and append phrases to the entry's notes, which NotesText
 * joins for display. A failure travels back as an empty optional with one line in `error`.
 */
#include "song/instrument_file.h"

#include <algorithm>
#include <array>

#include "song/ibk.h"
#include "song/instrument_file_parts.h"
#include "song/genmidi.h"
#include "song/note_names.h"
#include "song/sbi.h"
#include "song/wopl.h"

namespace wavelorn::song {
namespace parts {

// The length test has to come first, since std::equal compares the signature's full length without
// knowing where the file ends.
bool StartsWith(std::span<const uint8_t> file, std::string_view signature) {
  return file.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), file.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

std::optional<std::string> NameField(std::span<const uint8_t> file, size_t at, size_t bytes) {
  std::string name;
  // ByteAt gives 0 past the end of the file, so a field cut off there counts as terminated.
  // Callers that need the whole field check the file size beforehand.
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t ch = ByteAt(file, at + i);
    if (ch == 0) return name;
    name += static_cast<char>(ch);
  }
  return std::nullopt;
}

// `entry` counts from 1, so callers with a loop index pass i + 1.
std::string NoZeroByte(size_t entry, size_t bytes) {
  return "entry " + std::to_string(entry) + ": its name has no ending zero byte in its " +
         std::to_string(bytes) + " bytes";
}

std::string CutShort(size_t size, std::string_view what, size_t needed) {
  return "cut short: " + std::to_string(size) + " bytes, " + std::string(what) + " has " +
         std::to_string(needed);
}

namespace {

struct WaveChoice {
  const char* opl3_name;
  uint8_t opl2_wave;
};
// OPL3 waveforms 4-7 and the OPL2 wave each becomes (why: instrument_file.h).
constexpr std::array<WaveChoice, 4> kOpl3Waves = {{
    {"alternating sine", 0},
    {"camel sine", 1},
    {"square", 0},
    {"derived square", 0},
}};
constexpr std::array<const char*, 4> kOpl2WaveNames = {"sine", "half-sine", "absolute sine",
                                                       "pulse sine"};

}  // namespace

uint8_t Opl2Waveform(uint8_t value, std::string_view op, std::vector<std::string>& notes) {
  // Files for the OPL3 hold 4-7 as they are. Any other byte stays as it is, so that a
  // file of our own gives back the byte it was written with: our editors keep the
  // register's unused bits (bit 4 among them), and the YM3812 reads only bits 0-1.
  const int wave = value;
  if (wave < 4 || wave > 7) return value;
  // A modulator value of 6 picks index 2: the result is 0 and the note reads "modulator waveform 6
  // (square, OPL3 only) played as 0 (sine)".
  const WaveChoice& choice = kOpl3Waves[static_cast<size_t>(wave - 4)];
  notes.push_back(std::string(op) + " waveform " + std::to_string(wave) + " (" +
                  choice.opl3_name + ", OPL3 only) played as " +
                  std::to_string(choice.opl2_wave) + " (" + kOpl2WaveNames[choice.opl2_wave] +
                  ")");
  return choice.opl2_wave;
}

void NoteOffset(int semitones, std::vector<std::string>& notes) {
  if (semitones == 0) return;
  // Only the plus sign is added by hand; std::to_string writes the minus itself.
  notes.push_back("note offset " + std::string(semitones > 0 ? "+" : "") +
                  std::to_string(semitones) + " semitones not kept");
}

std::string MidiNoteName(int midi_note) {
  // MIDI 49 gives note 26, named C#3, and MIDI 35 gives note 12, named B-1. MIDI 23 gives 0, which
  // is below the first name, so the plain number is returned.
  const int note = midi_note - kMidiNoteOfFirstName + 1;
  if (note < 1 || note > kHighestNote) return "MIDI note " + std::to_string(midi_note);
  return NoteName(note) + " (MIDI " + std::to_string(midi_note) + ")";
}

void FixedNote(int midi_note, std::vector<std::string>& notes) {
  notes.push_back("plays at the fixed note " + MidiNoteName(midi_note) + ", not kept");
}

// The waveform bytes, 9 for the carrier and 10 for the modulator, must be filled in before this
// call. A second call changes nothing and adds no notes, because no result lies in 4-7.
void MakeOpl2(ForeignInstrument& entry) {
  entry.sound[9] = Opl2Waveform(entry.sound[9], "carrier", entry.notes);
  entry.sound[10] = Opl2Waveform(entry.sound[10], "modulator", entry.notes);
}

void NoteSbiExtras(std::span<const uint8_t> block, std::vector<std::string>& notes) {
  if (const uint8_t voice = ByteAt(block, 11))
    notes.push_back("made for percussion voice " + std::to_string(voice) +
                    ", played as a melodic sound");
  // The transpose byte is signed, so 0xF4 is noted as -12 semitones.
  NoteOffset(static_cast<int8_t>(ByteAt(block, 12)), notes);
  if (const uint8_t pitch = ByteAt(block, 13))
    notes.push_back("drum pitch " + std::to_string(pitch) + " not kept");
}

}  // namespace parts

namespace {

std::optional<InstrumentFile> ReadSbiFile(std::span<const uint8_t> file, std::string& error) {
  const auto sbi = ReadSbi(file, error);
  if (!sbi) return std::nullopt;
  InstrumentFile result{InstrumentFormat::kSbi, {}};
  ForeignInstrument& entry = result.entries.emplace_back();
  entry.name = sbi->name;
  entry.sound = sbi->sound;
  parts::MakeOpl2(entry);
  // The extras are taken from the file itself, because the 12-byte sound has no place for them.
  // The clamp keeps the offset within the file, as std::span::subspan requires.
  parts::NoteSbiExtras(file.subspan(std::min(kSbiBlockOffset, file.size())), entry.notes);
  return result;
}

}  // namespace

std::string_view FormatName(InstrumentFormat format) {
  switch (format) {
    case InstrumentFormat::kSbi:
      return "SBI instrument";
    case InstrumentFormat::kIbk:
      return "IBK bank";
    case InstrumentFormat::kOp2:
      return "OP2 bank";
    case InstrumentFormat::kOpli:
      return "OPLI instrument";
    case InstrumentFormat::kWopl:
      return "WOPL bank";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "instrument file";
}

std::optional<InstrumentFile> ReadInstrumentFile(std::span<const uint8_t> file,
                                                 std::string& error) {
  // Size is judged before the signature, so an oversized file is refused whatever its kind.
  if (file.size() > kLongestInstrumentFileBytes) {
    error = "larger than any instrument file this reads (" +
            std::to_string(kLongestInstrumentFileBytes) + " bytes at most)";
    return std::nullopt;
  }
  // Once a signature matches, that reader's answer is final: a damaged bank yields its reader's
  // own error, not the general one below.
  if (parts::StartsWith(file, kIbkSignature)) return ReadIbk(file, error);
  if (parts::StartsWith(file, kOp2Signature)) return ReadOp2(file, error);
  if (parts::StartsWith(file, kOpliSignature)) return ReadOpli(file, error);
  if (parts::StartsWith(file, kWoplSignature)) return ReadWopl(file, error);
  if (parts::StartsWith(file, kSbiSignature)) return ReadSbiFile(file, error);
  error = "not an instrument file: none of SBI, IBK, OP2, OPLI or WOPL starts this way";
  return std::nullopt;
}

std::string NotesText(const ForeignInstrument& entry) {
  std::string text;
  // The separator goes in only once there is text before it, so a single note stands alone and an
  // entry without notes gives an empty string.
  for (const std::string& note : entry.notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

}  // namespace wavelorn::song
