#pragma once
// MIDI input through ALSA's sequencer: the tracker shows up as the client "Wavelorn"
// with one input port, and connects the keyboards to it itself.
//
// Thread contract: everything runs on the program's one thread; Read never waits.

#include <memory>
#include <string>
#include <vector>

#include "platform/midi/midi_input.h"

namespace wavelorn::platform {

struct MidiPortInfo {
  std::string address;  // "client:port", as aconnect writes it
  std::string client_name;
  std::string port_name;
};

class AlsaMidiInput : public MidiInput {
 public:
  // `port` empty: every MIDI source there is, and any plugged in later. Otherwise the
  // one source named by "client:port", or whose client or port name contains `port`.
  // Gives nothing and says why in `error` when the sequencer or the port is missing.
  static std::unique_ptr<AlsaMidiInput> Open(const std::string& port, std::string& error);
  // The sources a keyboard may be connected from, the tracker's own port left out.
  static bool ListPorts(std::vector<MidiPortInfo>& ports, std::string& error);

  ~AlsaMidiInput() override;
  std::optional<MidiMessage> Read() override;
  int PollDescriptor() const override;

 private:
  struct State;
  explicit AlsaMidiInput(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace wavelorn::platform
