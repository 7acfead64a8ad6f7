#pragma once
// Hearing an instrument on the note keys, as all three instrument screens do: the
// instrument goes to channels 0-3 only when it may have changed since the last note,
// and the notes take channels 1, 2, 0, 1, ... in turn so that each rings on while the
// next two sound.

#include <string>

#include "song/song.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::instruments {

// One use of an instrument screen: set ReloadPending whenever the sound on the chip may
// no longer be the one shown.
struct KeyNoteState {
  bool ReloadPending = true;
  int NoteChannel = 0;
};

inline constexpr int kLowestOctave = 1;
inline constexpr int kHighestOctave = 8;

// Position 1-22 of a one-character key in the piano key map, 0 for every other key.
int PianoKeyPosition(const Tracker& tracker, const std::string& key);
// Bytes 1-11 all zero: nothing the chip could sound.
bool IsSilent(const song::Instrument& instrument);
// "/" and "*" step CurrentOctave down and up within 1-8. True when the key changed it:
// the screen's octave line is then to be drawn again.
bool ChangeOctave(Tracker& tracker, const std::string& key);
// F5 starts the song unless it plays already; F8 stops it, and the next key note then
// loads the instrument again. True when the key was one of the two.
bool PlayOrStopKey(Tracker& tracker, KeyNoteState& state, const std::string& key);
// Sounds the key at `position` with `instrument`, one octave above the pattern editor's
// naming of the same key. A playing song stops first.
void KeyNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument,
             int position);
// Sounds note number `note` (as PlayNote takes it) the way a key note does: a note
// from a MIDI keyboard, at the pitch the song plays the same note at.
void SoundNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument, int note);
// A note from a MIDI keyboard (screen::IsMidiNoteKey) sounds `instrument` unless it is
// silent.
void MidiKeyNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument,
                 const std::string& key);

}  // namespace wavelorn::instruments
