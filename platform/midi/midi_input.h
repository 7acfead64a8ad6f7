#pragma once
// A MIDI input device, polled from the key loops like the keyboard: the program stays
// single-threaded, and the device never calls back.

#include <cstdint>
#include <optional>

namespace wavelorn::platform {

// One channel voice message as it came off the wire: status byte (kind in the high
// four bits, channel in the low four) and its two data bytes.
struct MidiMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

inline constexpr uint8_t kMidiNoteOff = 0x80;
inline constexpr uint8_t kMidiNoteOn = 0x90;

// A note-on with velocity 0 is a note-off by MIDI's own rule; only real note-ons start
// notes.
inline bool IsNoteOn(const MidiMessage& message) {
  return (message.status & 0xF0) == kMidiNoteOn && message.data2 != 0;
}

class MidiInput {
 public:
  virtual ~MidiInput() = default;
  // Never waits: the next message that has arrived, or nothing.
  virtual std::optional<MidiMessage> Read() = 0;
  // A descriptor that becomes readable when a message arrives, so that a sleeping key
  // loop wakes for it; -1 when the device has none.
  virtual int PollDescriptor() const = 0;
};

}  // namespace wavelorn::platform
