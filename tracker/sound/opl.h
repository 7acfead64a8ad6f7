#pragma once
// Register access to the FM chip and the programming of instruments and notes. Nothing
// here knows the screen: the engine works on the song, its own state and the OPL port.

#include "platform/clock.h"
#include "platform/opl_port.h"
#include "platform/opl_registers.h"
#include "song/song.h"
#include "tracker/sound/playback_state.h"

namespace wavelorn::sound {

// What the FM engine works on. Built from the tracker's parts (Tracker::engine()) or,
// for the offline renderer, from a song, a state, a chip port and a virtual clock.
struct Engine {
  const song::Song& song;
  PlaybackState& playback;
  platform::OplPort& opl;
  platform::Clock& clock;
};

namespace regs = platform::opl;

// The value of the key-on/block register for F-number high bits and a block.
constexpr int KeyOnValue(int fnumber_high, int block) {
  return fnumber_high + 4 * block + regs::kKeyOnBit;
}

// Stages of ResetChip, run in this order for the bits that are set.
enum ResetStage {
  kZeroAllRegisters = 1,  // every register to 0
  kSilenceChannels = 2,   // F-numbers and key-on bits to 0, feedback/connection to 0x20
  kQuietOperators = 4,    // every register to 0 again, then slowest sustain and release
  kResetAllStages = kZeroAllRegisters | kSilenceChannels | kQuietOperators,
};

void WriteOplRegister(platform::OplPort& opl, int reg, int value);
void WriteOplRegisters3(platform::OplPort& opl, int reg1, int value1, int reg2, int value2,
                        int reg3, int value3);
void ResetChip(platform::OplPort& opl, int stages);
void LoadInstrumentToChannel(const Engine& engine, int channel, int instrument);
void PlayNote(const Engine& engine, int channel, int note);

// A note byte 1-96 as the chip's block and the semitone 1-12 that indexes the F-number
// tables; semitone 0 for note 0. B counts into the octave below, so C-1 to B-1 share
// block 0.
struct NoteSplit {
  int block = 0;
  int semitone = 0;
};
NoteSplit SplitNote(const PlaybackState& playback, int note);

// Start-up fills of the constant tables.
void FillFNumberTable(PlaybackState& playback);
void FillChannelRegisterMap(PlaybackState& playback);
// Register of instrument byte `entry` (1-11) on channel 0-8.
int ChannelRegister(const PlaybackState& playback, int channel, int entry);
// Writes instrument bytes 1-11 to the channel's registers, in byte order.
void WriteInstrumentRegisters(const Engine& engine, int channel, int instrument);

}  // namespace wavelorn::sound
