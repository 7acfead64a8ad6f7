// The ALSA sequencer input against a real sequencer: a test client plays a keyboard,
// the tracker's input lists it, connects to it by address and by name, and reads its
// notes. Skipped on a machine without a sequencer (/dev/snd/seq).

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>

#include "platform/midi/alsa_midi_input.h"

namespace wavelorn::platform {
namespace {

// An error handler that discards ALSA's messages, so a machine without a sequencer gives a plain
// skip and no noise on the error output.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

// A keyboard made of a sequencer client with one source port.
struct TestKeyboard {
  // Stays null until Open succeeds in opening the sequencer; the destructor closes the client only
  // if there is one.
  snd_seq_t* seq = nullptr;
  int port = -1;
  ~TestKeyboard() {
    if (seq != nullptr) snd_seq_close(seq);
  }
  bool Open() {
    snd_lib_error_set_handler(Quiet);
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return false;
    snd_seq_set_client_name(seq, "Test Keys");
    port = snd_seq_create_simple_port(seq, "Test Keys out",
                                      SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                      SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    return port >= 0;
  }
  std::string Address() const {
    // Written as client:port, the form the port listing is compared with below.
    return std::to_string(snd_seq_client_id(seq)) + ":" + std::to_string(port);
  }
  void Send(bool on, uint8_t note, uint8_t velocity) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.source.port = static_cast<unsigned char>(port);
    // The event goes to whoever subscribes to the port, without a queue. The direct output below
    // sends it at once, so no draining is needed.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    event.type = on ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF;
    event.data.note.channel = 0;
    event.data.note.note = note;
    event.data.note.velocity = velocity;
    snd_seq_event_output_direct(seq, &event);
  }
};

std::optional<MidiMessage> NextMessage(AlsaMidiInput& input) {
  // Reads first, since a message may already be waiting, and otherwise polls for up to 100 ms.
  // After 20 tries, about two seconds, it gives up with no value.
  for (int tries = 0; tries < 20; ++tries) {
    if (auto message = input.Read()) return message;
    pollfd readable{input.PollDescriptor(), POLLIN, 0};
    poll(&readable, 1, 100);
  }
  return std::nullopt;
}

TEST(AlsaMidi, ListsConnectsAndReadsAKeyboard) {
  TestKeyboard keyboard;
  if (!keyboard.Open()) GTEST_SKIP() << "no ALSA sequencer here";
  std::vector<MidiPortInfo> ports;
  std::string error;
  ASSERT_TRUE(AlsaMidiInput::ListPorts(ports, error)) << error;
  EXPECT_TRUE(std::any_of(ports.begin(), ports.end(), [&](const MidiPortInfo& port) {
    return port.address == keyboard.Address() && port.client_name == "Test Keys";
  }));

  // Each pass opens its own input, which is closed at the end of the pass, so the second
  // connection does not lean on the first.
  for (const std::string& chosen : {keyboard.Address(), std::string("Test Keys")}) {
    SCOPED_TRACE(chosen);
    auto input = AlsaMidiInput::Open(chosen, error);
    ASSERT_TRUE(input) << error;
    EXPECT_GE(input->PollDescriptor(), 0);
    // Sent only after the input is connected, because an event reaches just the subscribers
    // present at that moment.
    keyboard.Send(true, 60, 100);
    keyboard.Send(false, 60, 64);
    const auto on = NextMessage(*input);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->status, kMidiNoteOn);
    EXPECT_EQ(on->data1, 60);
    EXPECT_EQ(on->data2, 100);
    const auto off = NextMessage(*input);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->status, kMidiNoteOff);
  }
  // A name that matches no port must yield no input, and the error must repeat the name that was
  // asked for.
  EXPECT_FALSE(AlsaMidiInput::Open("no such keyboard anywhere", error));
  EXPECT_NE(error.find("no MIDI port no such keyboard anywhere"), std::string::npos) << error;
}

}  // namespace
}  // namespace wavelorn::platform
