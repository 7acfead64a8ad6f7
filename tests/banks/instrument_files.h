#pragma once
// Instrument files made byte by byte from the published layouts, as another program
// writes them: each field put at its stated offset, so the tests check the readers
// against the layouts and not against the readers' own loops.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/files/file_fixtures.h"

namespace wavelorn::testing {

inline void Put(Bytes& file, size_t at, const std::string& text) {
  std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}
inline void Put(Bytes& file, size_t at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

// An IBK bank of 128 empty slots.
inline Bytes IbkFile() {
  Bytes file(3204, 0);
  Put(file, 0, std::string("IBK\x1A", 4));
  return file;
}
// Instrument i (from 0): its 16 bytes at 4 + 16 i, its name at 2052 + 9 i.
inline void IbkEntry(Bytes& file, size_t i, const Bytes& block, const std::string& name) {
  Put(file, 4 + 16 * i, block);
  Put(file, 2052 + 9 * i, name);
}

// An OP2 bank of 175 empty instruments.
inline Bytes Op2File() {
  Bytes file(11908, 0);
  Put(file, 0, "#OPL_II#");
  return file;
}
// Instrument i: flags, second-voice fine tune, note, and the first voice's 16 bytes
// at 8 + 36 i; the name at 6308 + 32 i.
inline void Op2Entry(Bytes& file, size_t i, int flags, int fine_tune, int note,
                     const Bytes& voice, int note_offset, const std::string& name) {
  const size_t at = 8 + 36 * i;
  file[at] = static_cast<uint8_t>(flags);
  file[at + 1] = static_cast<uint8_t>(flags >> 8);
  file[at + 2] = static_cast<uint8_t>(fine_tune);
  file[at + 3] = static_cast<uint8_t>(note);
  Put(file, at + 4, voice);
  file[at + 4 + 14] = static_cast<uint8_t>(note_offset);
  file[at + 4 + 15] = static_cast<uint8_t>(note_offset >> 8);
  Put(file, 6308 + 32 * i, name);
}

// The 30 bytes of OPLI and WOPL instrument data.
struct OplData {
  int note_offset = 0;
  int flags = 0;
  int drum_key = 0;
  int detune = 0;
  int feedback1 = 0;
  Bytes carrier1 = Bytes(5, 0);
  Bytes modulator1 = Bytes(5, 0);
  Bytes carrier2 = Bytes(5, 0);
  Bytes modulator2 = Bytes(5, 0);
};
inline Bytes DataBytes(const OplData& d) {
  Bytes data(30, 0);
  data[0] = static_cast<uint8_t>(d.note_offset >> 8);  // big-endian
  data[1] = static_cast<uint8_t>(d.note_offset);
  data[5] = static_cast<uint8_t>(d.detune);
  data[6] = static_cast<uint8_t>(d.drum_key);
  data[7] = static_cast<uint8_t>(d.flags);
  data[8] = static_cast<uint8_t>(d.feedback1);
  Put(data, 10, d.carrier1);
  Put(data, 15, d.modulator1);
  Put(data, 20, d.carrier2);
  Put(data, 25, d.modulator2);
  return data;
}

inline Bytes OpliFile(const OplData& d, const std::string& name, int version = 3,
                      bool drum = false) {
  Bytes file(76, 0);
  Put(file, 0, std::string("WOPL3-INST\0", 11));
  file[11] = static_cast<uint8_t>(version);
  file[13] = drum ? 1 : 0;
  Put(file, 14, name);
  Put(file, 46, DataBytes(d));
  return file;
}

// A WOPL file of `melodic` and `percussion` banks of empty (zero) instruments.
struct WoplFile {
  WoplFile(int melodic_banks, int percussion_banks, int file_version = 3)
      : version(file_version), banks(melodic_banks + percussion_banks) {
    bytes.assign(Start() + static_cast<size_t>(banks) * 128 * InstrumentBytes(), 0);
    Put(bytes, 0, std::string("WOPL3-BANK\0", 11));
    bytes[11] = static_cast<uint8_t>(version);
    bytes[13] = static_cast<uint8_t>(melodic_banks >> 8);
    bytes[14] = static_cast<uint8_t>(melodic_banks);
    bytes[15] = static_cast<uint8_t>(percussion_banks >> 8);
    bytes[16] = static_cast<uint8_t>(percussion_banks);
  }
  size_t InstrumentBytes() const { return version >= 3 ? 66 : 62; }
  size_t Start() const { return 19 + (version >= 2 ? 34 * static_cast<size_t>(banks) : 0); }
  // Instrument i counted over all banks, melodic first.
  void Entry(size_t i, const OplData& d, const std::string& name) {
    const size_t at = Start() + i * InstrumentBytes();
    Put(bytes, at, name);
    Put(bytes, at + 32, DataBytes(d));
  }
  int version;
  int banks;
  Bytes bytes;
};

}  // namespace wavelorn::testing
