#pragma once
// Our YM3812 (OPL2): a clock-free object. The caller writes registers and pulls
// samples at the chip's own rate; it knows nothing of time, devices or songs.
//
// The register map (all 256 addresses exist; the rest are ignored):
//
// | address   | bits                                                     | scope    |
// |-----------|----------------------------------------------------------|----------|
// | 0x01      | 5 WSE (waveform select enable); the rest LSI test, keep 0 | global   |
// | 0x02/0x03 | timer 1 (80 us units) / timer 2 (320 us units) preset     | global   |
// | 0x04      | 7 IRQ reset, 6 mask T1, 5 mask T2, 1 start T2, 0 start T1 | global   |
// | 0x08      | 7 CSM, 6 NTS (key-scale note select)                      | global   |
// | 0x20-0x35 | 7 AM, 6 VIB, 5 EGT, 4 KSR, 3-0 MULT                       | operator |
// | 0x40-0x55 | 7-6 KSL, 5-0 TL                                           | operator |
// | 0x60-0x75 | 7-4 AR, 3-0 DR                                            | operator |
// | 0x80-0x95 | 7-4 SL, 3-0 RR                                            | operator |
// | 0xA0-0xA8 | F-number bits 7-0                                         | channel  |
// | 0xB0-0xB8 | 5 KON, 4-2 block, 1-0 F-number bits 9-8                   | channel  |
// | 0xBD      | 7 AM depth, 6 VIB depth, 5 rhythm, 4 BD 3 SD 2 TOM 1 TC 0 HH | global |
// | 0xC0-0xC8 | 3-1 FB, 0 CON                                             | channel  |
// | 0xE0-0xF5 | 1-0 waveform, stored only while WSE is set                | operator |
//
// Operator offsets 0x00-0x05, 0x08-0x0D, 0x10-0x15 are the modulators (first three)
// and carriers (last three) of channels 0-2, 3-5, 6-8. As on the die, channel
// registers at low nibbles 9, A, B and E, F answer for channels 0, 1, 2 and 0, 1.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace wavelorn::opl2 {

inline constexpr double kMasterClockHz = 3579545.0;
inline constexpr int kClocksPerSample = 72;
inline constexpr double kSampleRateHz = kMasterClockHz / kClocksPerSample;  // 49715.9 Hz

struct ChipOptions {
  // Some cards' chips ignore the waveform-select enable bit (register 0x01 bit 5) and
  // always play the chosen waveforms. Off: the YM3812 as it is.
  bool waveforms_always_enabled = false;
  // For tests only: render every sample and every channel the full way, also the silent
  // stretches and the silent channels that the chip otherwise skips. Output and state
  // are the same either way (the tests of the shortcuts compare the two); only the time
  // taken differs.
  bool always_per_sample = false;

  bool operator==(const ChipOptions&) const = default;
};

// What the YM3014B DAC makes of one accumulator value: the chip sends it as a 3-bit
// exponent and a 10-bit mantissa, so the low (exponent - 1) bits are lost.
constexpr int16_t DacOutput(int16_t accumulator) {
  const int32_t value = accumulator;
  const uint32_t magnitude = static_cast<uint32_t>(value < 0 ? ~value : value);
  // Exponent 1 below 512, then one more per bit up to 7.
  const int exponent = magnitude < 512 ? 1 : std::bit_width(magnitude) - 8;
  const int lost_bits = exponent - 1;
  return static_cast<int16_t>((value >> lost_bits) * (1 << lost_bits));
}

class Ym3812;

namespace detail {
struct ChipState;
// The whole internal state, for the chip's own tests.
const ChipState& StateOf(const Ym3812& chip);
}  // namespace detail

class Ym3812 {
 public:
  explicit Ym3812(ChipOptions options = {});
  ~Ym3812();
  Ym3812(const Ym3812&) = delete;
  Ym3812& operator=(const Ym3812&) = delete;

  // Power-on state: every register 0, every envelope silent, no write pending, and the
  // free-running counters (envelope, LFOs, noise) where the chip has them at its first
  // sample after a reset.
  void Reset();

  // One register write (index, then data) made on the bus now, that is before the next
  // sample that Generate produces. A write that follows the previous one more closely
  // than the PC's status-port waits allow (12 master clocks after the index, 84 after
  // the data) is held back and reaches the chip as the real bus would space it, so a
  // burst of writes takes the emulated time it took on the PC.
  void Write(uint8_t reg, uint8_t value);

  // The status register as a read of port 0x388 returns it: IRQ and the two timer
  // flags in bits 7-5, and the 0x06 a YM3812 reads in its low bits. Timers run as
  // samples are generated, and see only the writes the bus has delivered.
  uint8_t ReadStatus() const;

  // The next `count` samples at kSampleRateHz as the YM3014B DAC outputs them, in
  // signed 16-bit range. Stretches in which no operator can sound until the next write
  // cost next to nothing: they are skipped at once, to the same samples and state; so do
  // channels that cannot sound beside ones that do.
  void Generate(int16_t* out, size_t count);

  // The same samples before the DAC: the chip's 18-bit mixing accumulator saturated to
  // 16 bits, as the die-model test vectors hold it. Generate is DacOutput of this.
  void GenerateAccumulator(int16_t* out, size_t count);

  // Samples produced since Reset.
  uint64_t sample_count() const;

  // Writes made but not yet delivered to the chip by the bus.
  size_t pending_write_count() const;

 private:
  friend const detail::ChipState& detail::StateOf(const Ym3812& chip);

  void Render(int16_t* out, size_t count, bool dac);

  std::unique_ptr<detail::ChipState> state_;
};

}  // namespace wavelorn::opl2
