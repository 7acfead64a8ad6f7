#pragma once
// Notes from a MIDI keyboard, handed to the key loops as keys of their own: a key text
// no keyboard can produce (code 0, a marker byte no scan code uses, the note), so every
// loop that does not take notes ignores it as it ignores any unknown key.

#include <optional>
#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

// The next MIDI note-on as a key, or the empty text. Note-offs and other messages are
// used up on the way; notes beyond the 96 named ones (MIDI 24-119) are dropped.
std::string ReadMidiNoteKey(Tracker& tracker);
std::string MidiNoteKey(int note_byte);
bool IsMidiNoteKey(const std::string& key);
// The pattern-cell note byte (1-96) a MIDI note key stands for: MIDI note 60 is C-4,
// byte 37, as key I at octave 3. Nothing for any other key.
std::optional<int> MidiNoteByte(const std::string& key);

}  // namespace wavelorn::screen
