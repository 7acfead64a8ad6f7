/*
 * Passes MIDI notes to the key loops as three-byte key texts. MidiNoteKey builds the text;
 * IsMidiNoteKey and MidiNoteByte recognise it by length, prefix and marker, so all three must
 * agree on its layout.
 */
#include "tracker/screen/midi_notes.h"

#include "platform/pc_keys.h"
#include "song/note_names.h"
#include "tracker/tracker.h"

namespace wavelorn::screen {
namespace {

constexpr char kMidiMarker = '\xF0';

}  // namespace

std::string MidiNoteKey(int note_byte) {
  return std::string{platform::kExtendedPrefix, kMidiMarker, static_cast<char>(note_byte)};
}

bool IsMidiNoteKey(const std::string& key) {
  return key.size() == 3 && key[0] == platform::kExtendedPrefix && key[1] == kMidiMarker;
}

std::optional<int> MidiNoteByte(const std::string& key) {
  if (!IsMidiNoteKey(key)) return std::nullopt;
  return static_cast<unsigned char>(key[2]);
}

std::string ReadMidiNoteKey(Tracker& tracker) {
  platform::MidiInput* midi = tracker.platform.midi;
  if (midi == nullptr) return {};
  while (const auto message = midi->Read()) {
    if (!platform::IsNoteOn(*message)) continue;
    // With MIDI 24 as the first named note, 24 gives byte 1 and 119 gives 96.
    const int note_byte = message->data1 - song::kMidiNoteOfFirstName + 1;
    if (note_byte >= 1 && note_byte <= song::kHighestNote) return MidiNoteKey(note_byte);
  }
  return {};
}

}  // namespace wavelorn::screen
