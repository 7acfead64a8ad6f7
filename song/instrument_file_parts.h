#pragma once
// What the instrument file readers share: fields read at stated offsets that cannot run
// past the end, the OPL3 waveforms turned into OPL2 ones, and the wording of the notes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "song/instrument_file.h"

namespace wavelorn::song::parts {

// Byte `at` of the file, 0 beyond its end. Readers check the size first; this only
// makes certain that a check forgotten cannot read past the buffer.
inline uint8_t ByteAt(std::span<const uint8_t> file, size_t at) {
  return at < file.size() ? file[at] : 0;
}
inline int Int16Le(std::span<const uint8_t> file, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(ByteAt(file, at) | ByteAt(file, at + 1) << 8));
}
inline int Int16Be(std::span<const uint8_t> file, size_t at) {
  return static_cast<int16_t>(static_cast<uint16_t>(ByteAt(file, at) << 8 | ByteAt(file, at + 1)));
}
inline int Uint16Be(std::span<const uint8_t> file, size_t at) {
  return ByteAt(file, at) << 8 | ByteAt(file, at + 1);
}
inline int Uint16Le(std::span<const uint8_t> file, size_t at) {
  return ByteAt(file, at) | ByteAt(file, at + 1) << 8;
}

bool StartsWith(std::span<const uint8_t> file, std::string_view signature);

// A zero-padded name field of `bytes` bytes at `at`: the text before its first zero
// byte, nothing when the field holds no zero byte.
std::optional<std::string> NameField(std::span<const uint8_t> file, size_t at, size_t bytes);
// The one-line reason for such a field.
std::string NoZeroByte(size_t entry, size_t bytes);

// "cut short: 100 bytes, an IBK bank has 3204".
std::string CutShort(size_t size, std::string_view what, size_t needed);

// The waveform byte an operator gets on the YM3812 (see instrument_file.h), with a note
// when an OPL3 waveform had to change. `op` names the operator ("carrier").
uint8_t Opl2Waveform(uint8_t value, std::string_view op, std::vector<std::string>& notes);

// Both waveform bytes of a sound made fit for the YM3812, noting what changed.
void MakeOpl2(ForeignInstrument& entry);
// Notes of the reserved bytes after an SBI block's registers, as the programs that use
// them do: percussion voice, transpose, drum pitch. Our own files leave them 0.
void NoteSbiExtras(std::span<const uint8_t> block, std::vector<std::string>& notes);

// Notes of what the library cannot hold. Zero offsets say nothing.
void NoteOffset(int semitones, std::vector<std::string>& notes);
// "plays at the fixed note C#3 (MIDI 49)".
void FixedNote(int midi_note, std::vector<std::string>& notes);
// A MIDI note as we name notes: MIDI 60 is C-4. Notes outside C-1..B-8 by number.
std::string MidiNoteName(int midi_note);

}  // namespace wavelorn::song::parts
