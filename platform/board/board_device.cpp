/*
 * Converts between the text naming an OPL device and a BoardDevice. ParseBoardDevice and
 * ProtocolName share one name table, so a name reads back as it is written. Parsing checks only
 * the form of the text and opens nothing; the string alternative of its result is an error
 * message.
 */
#include "platform/board/board_device.h"

#include <array>
#include <utility>

namespace wavelorn::platform::board {
namespace {

constexpr std::array<std::pair<BoardProtocol, std::string_view>, 5> kNames = {{
    {BoardProtocol::kEmulator, "emulator"},
    {BoardProtocol::kSerialPairs, "serial"},
    {BoardProtocol::kSerialThreeByte, "serial-3byte"},
    {BoardProtocol::kParallel, "lpt"},
    {BoardProtocol::kRetroWave, "retrowave"},
}};

std::string KnownDevices() {
  return "emulator, serial:PATH, serial-3byte:PATH, lpt:PATH or retrowave:PATH";
}

}  // namespace

std::string_view ProtocolName(BoardProtocol protocol) {
  for (const auto& [known, name] : kNames)
    if (known == protocol) return name;
  return "emulator";
}

std::variant<BoardDevice, std::string> ParseBoardDevice(std::string_view text) {
  if (text == "emulator") return BoardDevice{};
  // Only the first colon separates, so a path may contain more. Without one, npos makes the whole
  // text the name.
  const size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  for (const auto& [protocol, known] : kNames) {
    // The emulator takes no path, so "emulator:x" is skipped here and ends in the unknown-device
    // message.
    if (known != name || protocol == BoardProtocol::kEmulator) continue;
    if (colon == std::string_view::npos || colon + 1 == text.size())
      return std::string(name) + " needs the path of its device, as in " + std::string(name) +
             (protocol == BoardProtocol::kParallel ? ":/dev/parport0" : ":/dev/ttyACM0");
    return BoardDevice{protocol, std::string(text.substr(colon + 1))};
  }
  return "there is no OPL device \"" + std::string(text) + "\"; the devices are " + KnownDevices();
}

std::string DescribeBoardDevice(const BoardDevice& device) {
  if (device.protocol == BoardProtocol::kEmulator) return "emulator";
  return std::string(ProtocolName(device.protocol)) + ":" + device.path;
}

}  // namespace wavelorn::platform::board
