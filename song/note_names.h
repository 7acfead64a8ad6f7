#pragma once
// The names of the 96 notes, C-1 to B-8, as the pattern shows them, and where MIDI
// numbers them: one table for the screens, the MIDI keyboard and the instrument files'
// notes.

#include <array>
#include <string>

#include "song/song.h"

namespace wavelorn::song {

inline constexpr std::array<const char*, 12> kNoteStems = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                           "F#", "G-", "G#", "A-", "A#", "B-"};
// MIDI note 24 is C-1, note byte 1; note byte kHighestNote is MIDI 119.
inline constexpr int kMidiNoteOfFirstName = 24;

// The name of note byte 1..kHighestNote, "C-1" to "B-8".
inline std::string NoteName(int note_byte) {
  return std::string(kNoteStems[static_cast<size_t>((note_byte - 1) % 12)]) +
         static_cast<char>('1' + (note_byte - 1) / 12);
}

}  // namespace wavelorn::song
