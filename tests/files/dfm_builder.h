#pragma once
// Builds DFM song files for the tests, field by field as the converter reads them.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wavelorn::testing {

struct DfmBuilder {
  struct Record {
    int number = 0;
    // Cell index (18 r + c / 2 ... that is 9 r + c) -> note byte and effect byte, the
    // effect byte written only when bit 7 of the note byte is set. Other cells are 0.
    std::map<int, std::pair<uint8_t, uint8_t>> cells;
  };

  std::string title = std::string(24, ' ');
  uint8_t speed = 6;
  std::array<std::array<uint8_t, 11>, 32> instruments{};
  std::array<uint8_t, 128> order{};
  std::vector<Record> records;
  int count = -1;  // the N written; -1 for the number of records

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> file = {'D', 'F', 'M', 26, 1, 0, '*'};
    for (size_t i = 0; i < 24; ++i)
      file.push_back(i < title.size() ? static_cast<uint8_t>(title[i]) : ' ');
    file.insert(file.end(), 8, '-');
    file.push_back(speed);
    file.insert(file.end(), 384, 'n');
    for (const auto& instrument : instruments)
      file.insert(file.end(), instrument.begin(), instrument.end());
    file.insert(file.end(), order.begin(), order.end());
    file.push_back(static_cast<uint8_t>(count < 0 ? static_cast<int>(records.size()) : count));
    for (const Record& record : records) {
      file.push_back(static_cast<uint8_t>(record.number));
      for (int cell = 0; cell < 576; ++cell) {
        const auto found = record.cells.find(cell);
        const auto [note, effect] =
            found == record.cells.end() ? std::pair<uint8_t, uint8_t>{0, 0} : found->second;
        file.push_back(note);
        if (note & 0x80) file.push_back(effect);
      }
    }
    return file;
  }
};

}  // namespace wavelorn::testing
