#pragma once
// The MIDI input's test twin: messages a test queues arrive in order, each on the next
// Read. Pair it with the headless keyboard's Then() to have notes arrive at a chosen
// point of a key script.

#include <deque>

#include "platform/midi/midi_input.h"

namespace wavelorn::platform {

class ScriptedMidiInput : public MidiInput {
 public:
  void NoteOn(int note, int velocity = 100, int channel = 0);
  void NoteOff(int note, int channel = 0);
  void Send(const MidiMessage& message) { queue_.push_back(message); }
  bool empty() const { return queue_.empty(); }

  std::optional<MidiMessage> Read() override;
  int PollDescriptor() const override { return -1; }

 private:
  std::deque<MidiMessage> queue_;
};

}  // namespace wavelorn::platform
