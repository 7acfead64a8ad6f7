/*
 * Receives notes from MIDI keyboards through the ALSA sequencer without waiting for them. Listing
 * and opening share one walk over the sequencer's ports and one test of what counts as a keyboard;
 * opening then subscribes a port of its own to the sources that match. Read drains the event queue
 * that those subscriptions fill and, when no port was named, also subscribes to sources announced
 * later. The sequencer handle lives in State, which stays with the object once opening succeeds.
 */
#include "platform/midi/alsa_midi_input.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>

namespace wavelorn::platform {

// Open fills this before the AlsaMidiInput exists, so an early return there still closes the
// sequencer, and its port and subscriptions go with it.
struct AlsaMidiInput::State {
  snd_seq_t* seq = nullptr;
  int own_port = -1;
  bool follow_new_ports = false;  // connect sources that appear while the tracker runs
  // Belongs to the sequencer handle, so it is not closed separately; -1 when ALSA gave no
  // descriptor.
  int poll_fd = -1;
  ~State() {
    if (seq != nullptr) snd_seq_close(seq);
  }
};

namespace {

// Both bits are needed: one lets events be read from the port, the other lets a subscription be
// made. A port with 0x01 alone, masked with 0x21, gives 0x01 and is turned down.
constexpr unsigned kSourceCaps = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

// ALSA would print its own complaints on the terminal the tracker draws on; ours say
// the same, once, where the user reads them.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_seq_t* OpenSequencer(std::string& error) {
  // The handler is set before the open, so that a failed open is already quiet.
  snd_lib_error_set_handler(QuietAlsa);
  snd_seq_t* seq = nullptr;
  // Non-blocking mode makes Read return at once when the queue is empty.
  const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
  if (result < 0) {
    error = std::string("no ALSA sequencer: ") + snd_strerror(result);
    return nullptr;
  }
  snd_seq_set_client_name(seq, "Wavelorn");
  return seq;
}

// A source worth listening to: it sends MIDI, is not the system's own timer and
// announcement ports, and not a through port that only echoes others.
bool IsKeyboardSource(snd_seq_t* seq, snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
  const int client_id = snd_seq_client_info_get_client(client);
  if (client_id == SND_SEQ_CLIENT_SYSTEM || client_id == snd_seq_client_id(seq)) return false;
  if ((snd_seq_port_info_get_capability(port) & kSourceCaps) != kSourceCaps) return false;
  if (snd_seq_port_info_get_capability(port) & SND_SEQ_PORT_CAP_NO_EXPORT) return false;
  return std::string(snd_seq_client_info_get_name(client)) != "Midi Through";
}

// The two records are on this function's stack and are overwritten at each step, so `visit` must
// not keep the pointers.
template <typename Visit>
void ForEachSource(snd_seq_t* seq, Visit visit) {
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  // The query moves to the next higher number, so starting at -1 takes in client 0, and likewise
  // port 0 below.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0)
      if (IsKeyboardSource(seq, client, port)) visit(client, port);
  }
}

// Client 20, port 0 becomes "20:0", the form that snd_seq_parse_address reads back in Open.
MidiPortInfo Describe(snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
  return {std::to_string(snd_seq_port_info_get_client(port)) + ":" +
              std::to_string(snd_seq_port_info_get_port(port)),
          snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port)};
}

}  // namespace

AlsaMidiInput::AlsaMidiInput(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to delete it.
AlsaMidiInput::~AlsaMidiInput() = default;

// Appends to `ports` without clearing it. Finding no source still returns true; false means the
// sequencer did not open.
bool AlsaMidiInput::ListPorts(std::vector<MidiPortInfo>& ports, std::string& error) {
  snd_seq_t* seq = OpenSequencer(error);
  if (seq == nullptr) return false;
  ForEachSource(seq, [&](snd_seq_client_info_t* client, snd_seq_port_info_t* port) {
    ports.push_back(Describe(client, port));
  });
  snd_seq_close(seq);
  return true;
}

std::unique_ptr<AlsaMidiInput> AlsaMidiInput::Open(const std::string& port, std::string& error) {
  auto state = std::make_unique<State>();
  state->seq = OpenSequencer(error);
  if (state->seq == nullptr) return nullptr;
  snd_seq_t* seq = state->seq;
  // Sources write into this port, hence the write capabilities on a port the tracker reads from.
  state->own_port = snd_seq_create_simple_port(
      seq, "Wavelorn keyboard in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
      SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (state->own_port < 0) {
    error = std::string("cannot make a MIDI port: ") + snd_strerror(state->own_port);
    return nullptr;
  }
  std::vector<MidiPortInfo> sources;
  ForEachSource(seq, [&](snd_seq_client_info_t* client, snd_seq_port_info_t* info) {
    sources.push_back(Describe(client, info));
  });
  bool connected = false;
  for (const MidiPortInfo& source : sources) {
    // The address must match whole, the names in part and with the same case: "Key" finds "USB
    // Keyboard", "key" does not.
    const bool wanted = port.empty() || source.address == port ||
                        source.client_name.find(port) != std::string::npos ||
                        source.port_name.find(port) != std::string::npos;
    if (!wanted) continue;
    snd_seq_addr_t address{};
    if (snd_seq_parse_address(seq, &address, source.address.c_str()) < 0) continue;
    // A source may be gone since the walk; a failed connection just moves on to the next match.
    if (snd_seq_connect_from(seq, state->own_port, address.client, address.port) >= 0)
      connected = true;
    if (!port.empty() && connected) break;
  }
  // With no port named, finding no keyboard is not an error.
  if (!port.empty() && !connected) {
    error = "no MIDI port " + port + " (wavelorn --midi list shows them)";
    return nullptr;
  }
  if (port.empty()) {
    // Keyboards plugged in later announce themselves on the system port.
    state->follow_new_ports = snd_seq_connect_from(seq, state->own_port, SND_SEQ_CLIENT_SYSTEM,
                                                   SND_SEQ_PORT_SYSTEM_ANNOUNCE) >= 0;
  }
  pollfd descriptor{};
  if (snd_seq_poll_descriptors(seq, &descriptor, 1, POLLIN) == 1) state->poll_fd = descriptor.fd;
  return std::unique_ptr<AlsaMidiInput>(new AlsaMidiInput(std::move(state)));
}

// Returns one note per call and nullopt when nothing waits or reading fails. Other events are
// skipped inside the loop, so they do not end a caller's draining early.
std::optional<MidiMessage> AlsaMidiInput::Read() {
  snd_seq_t* seq = state_->seq;
  for (;;) {
    snd_seq_event_t* event = nullptr;
    const int result = snd_seq_event_input(seq, &event);
    if (result == -ENOSPC) continue;  // the queue overflowed: the newest events still count
    if (result < 0 || event == nullptr) return std::nullopt;
    switch (event->type) {
      case SND_SEQ_EVENT_NOTEON:
        // A velocity of 0, which MIDI treats as a release, is passed on unchanged as a note-on.
        return MidiMessage{static_cast<uint8_t>(kMidiNoteOn | (event->data.note.channel & 0x0F)),
                           static_cast<uint8_t>(event->data.note.note & 0x7F),
                           static_cast<uint8_t>(event->data.note.velocity & 0x7F)};
      case SND_SEQ_EVENT_NOTEOFF:
        return MidiMessage{static_cast<uint8_t>(kMidiNoteOff | (event->data.note.channel & 0x0F)),
                           static_cast<uint8_t>(event->data.note.note & 0x7F),
                           static_cast<uint8_t>(event->data.note.velocity & 0x7F)};
      // The announcement carries just an address, so the names and capabilities are looked up
      // before the same keyboard test is applied.
      case SND_SEQ_EVENT_PORT_START:
        if (state_->follow_new_ports) {
          const snd_seq_addr_t address = event->data.addr;
          snd_seq_client_info_t* client = nullptr;
          snd_seq_port_info_t* port = nullptr;
          snd_seq_client_info_alloca(&client);
          snd_seq_port_info_alloca(&port);
          if (snd_seq_get_any_client_info(seq, address.client, client) >= 0 &&
              snd_seq_get_any_port_info(seq, address.client, address.port, port) >= 0 &&
              IsKeyboardSource(seq, client, port))
            snd_seq_connect_from(seq, state_->own_port, address.client, address.port);
        }
        break;
      default:
        break;  // clock, controllers and the like: no key stands for them
    }
  }
}

int AlsaMidiInput::PollDescriptor() const { return state_->poll_fd; }

}  // namespace wavelorn::platform
