#pragma once
// Register access to the FM chip and the programming of instruments and notes.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::sound {

inline constexpr int kResetAllStages = 7;

void WriteOplRegister(Tracker& tracker, int reg, int value);
void WriteOplRegisters3(Tracker& tracker, int reg1, int value1, int reg2, int value2, int reg3,
                        int value3);
void ResetChip(Tracker& tracker, int mask);
void LoadInstrumentToChannel(Tracker& tracker, int channel, int instrument);
void PlayNote(Tracker& tracker, int channel, int note);

// Start-up fills of the constant tables.
void FillFNumberTable(Tracker& tracker);
void FillChannelRegisterMap(Tracker& tracker);
// Register of instrument byte k (1-11) on channel c.
int ChannelRegister(const Tracker& tracker, int channel, int k);
// Writes instrument bytes 1-11 to the channel's registers, in byte order.
void WriteInstrumentRegisters(Tracker& tracker, int channel, int instrument);

}  // namespace wavelorn::sound
