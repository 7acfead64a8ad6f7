#pragma once
// How one register write travels to each kind of board, byte for byte. Pure functions:
// the drivers send what these produce, and the test twins decode it back.
//
// Addresses are 9 bits: bit 8 picks an OPL3's second register bank (chip pin A1). An
// OPL2 has one bank; the adapters of OPL2 boards ignore the bit, so a write to the
// second bank lands on the first.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace wavelorn::platform::board {

struct BoardWrite {
  uint16_t address = 0;  // 0x000-0x1FF
  uint8_t value = 0;
  bool operator==(const BoardWrite&) const = default;
};

// The OPL2 Audio Board's pass-through: [reg][value], no framing at all. Only bank 0.
inline constexpr size_t kPairBytes = 2;
void AppendPair(std::vector<uint8_t>& out, const BoardWrite& write);
// The pair the pass-through takes as "reset the chip" (0xFF is no YM3812 register).
inline constexpr std::array<uint8_t, 2> kPairResetCommand = {0xFF, 0xA5};

// The sync-bit coding: 1000UBaa / 0aaaaaad / 0ddddddd, where U picks the second chip of
// an OPL3 Duo, B the bank. Only the first byte has bit 7 set, so a receiver that lost a
// byte drops what it holds at the next one and loses one write at most.
inline constexpr size_t kThreeByteBytes = 3;
void AppendThreeByte(std::vector<uint8_t>& out, const BoardWrite& write);
inline constexpr uint8_t kThreeByteSyncBit = 0x80;

// The RetroWave board: each transaction is a payload packed 7 bits to a byte (bits 7-1,
// bit 0 set) between a 0x00 "select" and a 0x02 "deselect" control byte. A register
// write is the payload 0x42 0x12 followed by six bytes per write (E1 reg E3 val FB val,
// or E5/E7 for bank 1); writes can share one transaction.
inline constexpr uint8_t kRetroWaveSelect = 0x00;
inline constexpr uint8_t kRetroWaveDeselect = 0x02;
// Frames `payload` as one transaction.
void AppendRetroWaveFrame(std::vector<uint8_t>& out, std::span<const uint8_t> payload);
// The payload of a transaction that makes these writes.
std::vector<uint8_t> RetroWavePayload(std::span<const BoardWrite> writes);
// The board's start-up transactions, payload by payload: select sync, the I/O expanders'
// set-up, then the chip's reset line pulsed.
std::vector<std::vector<uint8_t>> RetroWaveStartPayloads();

// OPL2LPT/OPL3LPT: raw values for the parallel port's control register. Bit 0 (strobe,
// inverted by the port) is A0 = 0, bit 3 (select-in, inverted) is A1 = 0, and taking
// bit 2 (init) low pulses the chip's write line. Each phase is three control values.
inline constexpr std::array<uint8_t, 3> kLptAddressBank0 = {0x0D, 0x09, 0x0D};
inline constexpr std::array<uint8_t, 3> kLptAddressBank1 = {0x05, 0x01, 0x05};
inline constexpr std::array<uint8_t, 3> kLptData = {0x0C, 0x08, 0x0C};
inline constexpr uint8_t kLptWriteLine = 0x04;  // low while the write pulse lasts
inline constexpr uint8_t kLptAddressLine = 0x01;  // set: A0 = 0
inline constexpr uint8_t kLptBankLine = 0x08;     // set: A1 = 0
// The chip's waits after the address and after the data phase (12 and 84 master clocks
// at 3.58 MHz, with a margin).
inline constexpr int64_t kLptAddressWaitNs = 4000;
inline constexpr int64_t kLptDataWaitNs = 24000;

// The register image a board is brought to before the tracker's own reset reaches it:
// first the silence below, then every register of bank 0 zero but the operators'
// levels, at their quietest. Boards
// that reach bank 1 also get it zeroed (with the OPL3's NEW bit on while that is done,
// off afterwards, so an OPL3 plays as an OPL2).
std::vector<BoardWrite> StartImage(bool reaches_bank_one);
// What leaves a board silent whatever it was playing: every operator at its quietest
// and fastest release, the rhythm and every channel keyed off.
std::vector<BoardWrite> SilenceWrites();

}  // namespace wavelorn::platform::board
