/*
 * Packs note arguments into three-byte messages and queues them through Send for Read to drain.
 */
#include "platform/midi/scripted_midi_input.h"

namespace wavelorn::platform {

void ScriptedMidiInput::NoteOn(int note, int velocity, int channel) {
  // The masks wrap rather than clamp: velocity 128 becomes 0, which IsNoteOn rejects.
  Send({static_cast<uint8_t>(kMidiNoteOn | (channel & 0x0F)), static_cast<uint8_t>(note & 0x7F),
        static_cast<uint8_t>(velocity & 0x7F)});
}

void ScriptedMidiInput::NoteOff(int note, int channel) {
  Send({static_cast<uint8_t>(kMidiNoteOff | (channel & 0x0F)), static_cast<uint8_t>(note & 0x7F),
        64});
}

std::optional<MidiMessage> ScriptedMidiInput::Read() {
  if (queue_.empty()) return std::nullopt;
  // Copied out before pop_front destroys the queued element.
  const MidiMessage message = queue_.front();
  queue_.pop_front();
  return message;
}

}  // namespace wavelorn::platform
