#pragma once
// What every instrument file reader must hold to, whatever bytes it is given: a
// refusal in one line, or entries as many as the format has, each an OPL2 sound (no
// OPL3 waveform left) with a name that stops at its zero byte; and the file read
// through the signature's door gives the same.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_check.h"
#include "song/instrument_file.h"

namespace wavelorn::fuzz {

inline void CheckEntries(const std::optional<song::InstrumentFile>& read, const std::string& why,
                         std::span<const uint8_t> file, size_t name_bytes) {
  if (!read) {
    Check(!why.empty() && why.find('\n') == std::string::npos, "a refusal says why in a line");
    return;
  }
  Check(!read->entries.empty(), "a file read has entries");
  for (const song::ForeignInstrument& entry : read->entries) {
    Check(entry.name.size() < name_bytes, "a name ends within its field");
    Check(entry.name.find('\0') == std::string::npos, "a name stops at its zero byte");
    for (size_t wave : {9u, 10u})
      Check(entry.sound[wave] < 4 || entry.sound[wave] > 7, "no OPL3 waveform is left");
  }
  std::string why_again;
  const auto again = song::ReadInstrumentFile(file, why_again);
  if (again && again->format == read->format) {
    Check(again->entries.size() == read->entries.size(), "the same file gives the same entries");
    for (size_t i = 0; i < again->entries.size(); ++i)
      Check(again->entries[i].sound == read->entries[i].sound, "the same file gives the same sounds");
  }
}

}  // namespace wavelorn::fuzz
