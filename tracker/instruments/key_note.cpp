#include "tracker/instruments/key_note.h"

#include <algorithm>

#include "tracker/screen/keys.h"
#include "tracker/screen/midi_notes.h"
#include "tracker/screen/services.h"
#include "tracker/sound/opl.h"
#include "tracker/tracker.h"

namespace wavelorn::instruments {
namespace {

constexpr int kKeysPerOctave = 12;
constexpr int kKeyNoteChannels = 3;  // the notes take turns on channels 0-2
constexpr int kLoadedChannels = 4;   // the instrument goes to channels 0-3
constexpr int kSoundBytes = 11;      // byte 12 is a fine tune, never sent
constexpr int kFastestRelease = 0xFF;

// What stopping the song must do before the editor sounds its own instrument: every
// song note released at the quickest rate and keyed off, the status line blanked. The
// full chip reset the stop command does would put hundreds of writes ahead of the note
// and delay it audibly; these 27 writes leave the same silence.
void StopSongQuickly(Tracker& tracker) {
  namespace regs = platform::opl;
  for (const int offset : regs::kOperatorOffsets)
    sound::WriteOplRegister(tracker.opl(), regs::kSustainReleaseGroup + offset, kFastestRelease);
  for (int c = 0; c < regs::kChannelCount; ++c)
    sound::WriteOplRegister(tracker.opl(), regs::kKeyOnBlockGroup + c, 0);
  tracker.playback.IsPlaying = 0;
  screen::BlankStatusLine(tracker, 0);
}

}  // namespace

int PianoKeyPosition(const Tracker& tracker, const std::string& key) {
  if (key.size() != 1) return 0;
  const size_t found = tracker.texts.PianoKeyMap.find(key[0]);
  return found == std::string::npos ? 0 : static_cast<int>(found) + 1;
}

bool IsSilent(const song::Instrument& instrument) {
  return std::all_of(instrument.begin(), instrument.begin() + kSoundBytes,
                     [](uint8_t b) { return b == 0; });
}

bool ChangeOctave(Tracker& tracker, const std::string& key) {
  if (key == "/" && tracker.CurrentOctave != kLowestOctave) {
    --tracker.CurrentOctave;
    return true;
  }
  if (key == "*" && tracker.CurrentOctave != kHighestOctave) {
    ++tracker.CurrentOctave;
    return true;
  }
  return false;
}

bool PlayOrStopKey(Tracker& tracker, KeyNoteState& state, const std::string& key) {
  if (!screen::PlayOrStopKey(tracker, key)) return false;
  if (screen::IsExtendedKey(key, screen::kScanF8)) state.ReloadPending = true;
  return true;
}

void KeyNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument,
             int position) {
  int octave = tracker.CurrentOctave;
  if (position > kKeysPerOctave) {
    position -= kKeysPerOctave;
    ++octave;
  }
  SoundNote(tracker, state, instrument, kKeysPerOctave * octave + position);
}

void MidiKeyNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument,
                 const std::string& key) {
  const auto note = screen::MidiNoteByte(key);
  if (note && !IsSilent(instrument)) SoundNote(tracker, state, instrument, *note);
}

void SoundNote(Tracker& tracker, KeyNoteState& state, const song::Instrument& instrument,
               int note) {
  const bool was_playing = tracker.playback.IsPlaying != 0;
  tracker.playback.IsPlaying = 0;
  if (state.ReloadPending || was_playing) {
    state.ReloadPending = false;
    StopSongQuickly(tracker);
    for (int c = 0; c < kLoadedChannels; ++c)
      for (int k = 1; k <= kSoundBytes; ++k)
        sound::WriteOplRegister(tracker.opl(), sound::ChannelRegister(tracker.playback, c, k),
                                instrument[k - 1]);
  }
  if (++state.NoteChannel == kKeyNoteChannels) state.NoteChannel = 0;
  // Notes above B-8 land on blocks the chip reads without the key-on bit: they stay
  // silent, which is what the upper keys of the highest octaves give.
  sound::PlayNote(tracker.engine(), state.NoteChannel, note);
}

}  // namespace wavelorn::instruments
