#pragma once
// A stand-in for ppdev with an OPL2LPT behind it: it watches the data and control lines
// as the board's bus does, takes a byte at each write pulse (init, bit 2, taken low),
// checks that the chip's waits were kept on the steady clock and that the data lines were
// steady through each pulse, and feeds the writes to our own chip.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/board/board_link.h"
#include "tests/board/serial_twin.h"

namespace wavelorn::testing {

struct ParallelTwin {
  std::vector<TwinWrite> writes;
  std::vector<uint8_t> controls;       // every control value, in order
  std::vector<std::string> faults;     // what the bus saw wrong
  int64_t shortest_address_wait_ns = INT64_MAX;
  int64_t shortest_data_wait_ns = INT64_MAX;
  std::atomic<bool> refuse{false};     // line changes fail, as on a port gone away
  opl2::Ym3812 chip;

  // The lines the driver drives; the twin must outlive them.
  std::unique_ptr<platform::board::ParallelLines> Lines();

  // Bus state.
  uint8_t data = 0;
  uint8_t control = 0x0C;  // idle: write line high, A0 = 1
  bool pulsing = false;
  uint16_t address = 0;
  bool have_address = false;
  int64_t last_address_ns = 0;
  int64_t last_data_ns = -1'000'000'000;
};

}  // namespace wavelorn::testing
