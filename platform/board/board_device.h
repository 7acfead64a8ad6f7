#pragma once
// Which chip the tracker plays on: our emulator, or a real OPL2/OPL3 board behind one of
// the adapters hobbyists use, named on the command line as PROTOCOL:PATH.
//
// | name           | adapter                                   | one register write on the link     |
// |----------------|-------------------------------------------|------------------------------------|
// | `emulator`     | none: our YM3812 emulator (the default)   | -                                  |
// | `serial`       | OPL2 Audio Board, Arduino pass-through    | 2 bytes: reg, value                |
// | `serial-3byte` | OPL3 Duo (or OPL2 board), sync-bit coding | 3 bytes, the first with bit 7 set  |
// | `lpt`          | OPL2LPT / OPL3LPT through ppdev           | data and control lines, host-timed |
// | `retrowave`    | RetroWave OPL3 (Express), USB serial      | 12 bytes of 7-bit framed payload   |

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wavelorn::platform::board {

enum class BoardProtocol { kEmulator, kSerialPairs, kSerialThreeByte, kParallel, kRetroWave };

struct BoardDevice {
  BoardProtocol protocol = BoardProtocol::kEmulator;
  std::string path;  // empty for the emulator
  bool operator==(const BoardDevice&) const = default;
};

// The protocol's name as the user types it.
std::string_view ProtocolName(BoardProtocol protocol);

// "serial:/dev/ttyACM0" and the like, or "emulator". On a bad name: a one-line reason
// that lists the names there are.
std::variant<BoardDevice, std::string> ParseBoardDevice(std::string_view text);

// The device as the user named it, for messages ("serial-3byte:/dev/ttyACM0").
std::string DescribeBoardDevice(const BoardDevice& device);

}  // namespace wavelorn::platform::board
