#pragma once
// What the instrument editors' tests share: opening the screens from the main menu,
// and reading the chip writes a key note leaves.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/patterns/editor_script.h"

namespace wavelorn::testing {

using RegisterWrites = std::vector<std::pair<int, int>>;

// Sounds that a rebuild gives back unchanged: key scaling fully on or off, and the bits
// no parameter covers clear.
inline song::Instrument PianoSound() {
  return {0x21, 0x31, 0xCF, 0x00, 0xF2, 0xD2, 0x52, 0x73, 0x06, 0x01, 0x02, 0x00};
}
inline song::Instrument OrganSound() {
  return {0x01, 0xE1, 0xCA, 0x0F, 0xF4, 0xF3, 0x27, 0x35, 0x0C, 0x00, 0x11, 0x05};
}

// The 44 writes that put bytes 1-11 of `sound` on channels 0-3, in the order the chip
// receives them.
inline RegisterWrites LoadOfChannels0To3(const Tracker& tracker, const song::Instrument& sound) {
  RegisterWrites load;
  for (int c = 0; c < 4; ++c)
    for (int k = 1; k <= 11; ++k)
      load.emplace_back(tracker.ChannelRegisterMap[11 * c + k], sound[k - 1]);
  return load;
}

inline bool Contains(const RegisterWrites& writes, const RegisterWrites& run) {
  return std::search(writes.begin(), writes.end(), run.begin(), run.end()) != writes.end();
}

// A note start: channel, the F-number's low byte, the block/key-on byte.
struct NoteStart {
  int channel;
  int fnumber_low;
  int high;
  bool operator==(const NoteStart&) const = default;
};

// The note starts among the writes: key-off, F-number, then the high byte.
inline std::vector<NoteStart> NoteStarts(const RegisterWrites& writes) {
  std::vector<NoteStart> starts;
  for (size_t i = 0; i + 2 < writes.size(); ++i) {
    const int c = writes[i].first - 0xB0;
    if (c < 0 || c > 8 || writes[i].second != 0) continue;
    if (writes[i + 1].first != 0xA0 + c || writes[i + 2].first != 0xB0 + c) continue;
    starts.push_back({c, writes[i + 1].second, writes[i + 2].second});
    i += 2;
  }
  return starts;
}

// Starts a session whose song instrument 0 is `sound` and opens it in the register
// editor from the main menu: F3, then Enter.
inline void OpenRegisterEditor(Session& s, const song::Instrument& sound) {
  s.keys().Then([&s, sound] { s.tracker.song.InstrumentTable[0] = sound; });
  Press(s, platform::keys::kF3);
  Press(s, platform::keys::kEnter);
}

}  // namespace wavelorn::testing
