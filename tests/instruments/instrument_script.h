#pragma once
// What the instrument editors' tests share: opening the screens from the main menu,
// and reading the chip writes a key note leaves.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/files/file_fixtures.h"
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
      load.emplace_back(tracker.playback.ChannelRegisterMap[11 * c + k], sound[k - 1]);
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

// Library entry n: "SOUND n" and a sound of its own whose bytes 1-11 are all in use.
inline std::string LibraryName(int n) {
  std::string name = "SOUND " + std::to_string(n);
  name.resize(15, ' ');
  return name;
}
inline song::Instrument LibrarySound(int n) {
  song::Instrument sound = OrganSound();
  sound[4] = static_cast<uint8_t>(n);  // attack and decay of the modulator
  sound[5] = static_cast<uint8_t>(n >> 8 | 0x10);
  return sound;
}
// A library file of `count` such entries.
inline Bytes LibraryFile(int count) {
  Bytes file = {static_cast<uint8_t>(count & 0xFF), static_cast<uint8_t>(count >> 8)};
  for (int n = 1; n <= count; ++n) {
    const std::string name = LibraryName(n);
    const song::Instrument sound = LibrarySound(n);
    file.insert(file.end(), name.begin(), name.end());
    file.insert(file.end(), sound.begin(), sound.end());
  }
  return file;
}
// The count, names and sounds a library file holds.
inline int FileCount(const Bytes& file) { return file.size() < 2 ? -1 : file[0] | file[1] << 8; }
inline std::string FileName(const Bytes& file, int n) {
  const size_t at = 2 + 27 * static_cast<size_t>(n - 1);
  return file.size() < at + 27 ? std::string()
                               : std::string(file.begin() + at, file.begin() + at + 15);
}
inline song::Instrument FileSound(const Bytes& file, int n) {
  const size_t at = 17 + 27 * static_cast<size_t>(n - 1);
  song::Instrument sound{};
  if (file.size() >= at + 12) std::copy(file.begin() + at, file.begin() + at + 12, sound.begin());
  return sound;
}

// A tracker started in a directory whose library file holds `entries` entries, on the
// file twin that fails on demand and counts what it writes.
struct LibrarySession : FileSession {
  explicit LibrarySession(int entries) : FileSession(true) {
    if (entries >= 0) dir.Write("WAVELORN.BNK", LibraryFile(entries));
  }
  Bytes Library() const { return dir.Read("WAVELORN.BNK"); }
};

// Runs a full-screen instrument command with a library of two entries on each key that
// may end it: the function keys of the other commands (its own, `own_command`, does not
// end it), loading a song, and Esc. Each that ends it leaves its command in
// PendingCommand and the screen from before.
template <typename Command>
void ExpectFunctionKeysLeave(int own_command, Command command) {
  for (const LeavingKey& c : KeysThatLeave()) {
    LibrarySession s(2);
    s.StartUp();
    const auto before = Snapshot(s.host);
    s.keys().Wait(0);
    Press(s, c.key);
    bool returned = false;
    s.RunProcedure([&] {
      command(s.tracker);
      returned = true;
    });
    EXPECT_EQ(returned, c.pending != own_command) << c.pending;
    if (!returned) continue;
    EXPECT_EQ(s.tracker.menu.PendingCommand, c.pending);
    EXPECT_EQ(ChangedRows(s.host, before), "");
  }
}

// Starts a session whose song instrument 0 is `sound` and opens it in the register
// editor from the main menu: F3, then Enter.
inline void OpenRegisterEditor(Session& s, const song::Instrument& sound) {
  s.keys().Then([&s, sound] { s.tracker.song.InstrumentTable[0] = sound; });
  Press(s, platform::keys::kF3);
  Press(s, platform::keys::kEnter);
}

}  // namespace wavelorn::testing
