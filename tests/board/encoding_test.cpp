// The bytes of each protocol against the adapters' own examples, the device names the
// command line takes, and the paths that cannot be a board.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/board/board_device.h"
#include "platform/board/board_encoding.h"
#include "platform/board/open_board.h"

namespace wavelorn::platform::board {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BoardEncoding, EachProtocolSendsTheAdaptersOwnBytes) {
  struct Case {
    const char* what;
    Bytes got;
    Bytes expected;
  };
  // The encoders append to the buffer they are given, so each of these wrappers starts from an
  // empty one to get the bytes of a single write.
  auto three = [](BoardWrite write) {
    Bytes out;
    AppendThreeByte(out, write);
    return out;
  };
  auto pair = [](BoardWrite write) {
    Bytes out;
    AppendPair(out, write);
    return out;
  };
  auto retrowave = [](BoardWrite write) {
    Bytes out;
    AppendRetroWaveFrame(out, RetroWavePayload(std::span(&write, 1)));
    return out;
  };
  Bytes framed;
  // The frame carries seven bits a byte, high bits first, with the lowest bit set, between 00 and
  // 02. CA is 11001010: its first seven bits and a 1 give CB, and its last bit leads the next
  // byte, 7F. The 32 bits fill four bytes and leave 1110, padded to E1. With the low bit set, no
  // data byte can look like either marker.
  const Bytes cafe = {0xCA, 0xFE, 0xBA, 0xBE};
  AppendRetroWaveFrame(framed, cafe);
  // The three-byte form marks only its first byte with bit 7. For register 0x20 and value 0xFF,
  // the address above its low six bits gives 80, those six bits shifted left plus the value's top
  // bit give 41, and the rest of the value is 7F. Register 0x105 puts its bank into the first
  // byte: 0x105 >> 6 is 4, hence 84.
  const Case cases[] = {
      {"pair", pair({0xB0, 0x32}), {0xB0, 0x32}},
      {"3-byte, bank 1 NEW bit", three({0x105, 0x01}), {0x84, 0x0A, 0x01}},
      {"3-byte, key-on", three({0xB0, 0x32}), {0x82, 0x60, 0x32}},
      {"3-byte, value with bit 7", three({0x20, 0xFF}), {0x80, 0x41, 0x7F}},
      {"RetroWave framing", framed, {0x00, 0xCB, 0x7F, 0xAF, 0x57, 0xE1, 0x02}},
      {"RetroWave bank 0",
       retrowave({0x20, 0x01}),
       {0x00, 0x43, 0x09, 0xB9, 0x25, 0x0F, 0x19, 0x07, 0xF7, 0x01, 0x81, 0x02}},
      {"RetroWave bank 1",
       retrowave({0x105, 0x01}),
       {0x00, 0x43, 0x09, 0xB9, 0xA1, 0x5F, 0x39, 0x07, 0xF7, 0x01, 0x81, 0x02}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(BoardEncoding, TheStartImageSilencesFirstAndLeavesAnOpl3AsAnOpl2) {
  const std::vector<BoardWrite> silence = SilenceWrites();
  for (const bool bank_one : {false, true}) {
    const std::vector<BoardWrite> image = StartImage(bank_one);
    // This form of std::equal reads as many writes from the image as the silence has, so the image
    // must be at least that long.
    EXPECT_TRUE(std::equal(silence.begin(), silence.end(), image.begin()));
    // An image with bank one must hold this write, and one without must not: 0x105 does not fit
    // the single address byte of a pair.
    const auto new_bit = std::find(image.rbegin(), image.rend(), BoardWrite{0x105, 0x00});
    EXPECT_EQ(new_bit != image.rend(), bank_one) << "NEW ends off";
    for (const BoardWrite& write : image) {
      // These are the key-on registers of the nine channels in bank 0; a zero there keeps the
      // start from sounding a note.
      if (write.address >= 0xB0 && write.address <= 0xB8) {
        EXPECT_EQ(write.value, 0);
      }
      if (write.address >= 0x100) {
        EXPECT_TRUE(bank_one);
      }
    }
  }
}

TEST(BoardDevices, TheCommandLineNamesADeviceOrHearsWhichOnesThereAre) {
  struct Case {
    const char* text;
    std::optional<BoardDevice> device;
    const char* error;
  };
  // The name is split at its first colon, so "serial:a:b" keeps "a:b" as the path. A known
  // protocol with no colon or with nothing after it is told that a path is needed, while an
  // unknown or empty name gets the list of devices.
  const Case cases[] = {
      {"emulator", BoardDevice{}, ""},
      {"serial:/dev/ttyACM0", BoardDevice{BoardProtocol::kSerialPairs, "/dev/ttyACM0"}, ""},
      {"serial-3byte:/dev/ttyUSB1",
       BoardDevice{BoardProtocol::kSerialThreeByte, "/dev/ttyUSB1"}, ""},
      {"lpt:/dev/parport0", BoardDevice{BoardProtocol::kParallel, "/dev/parport0"}, ""},
      {"retrowave:/dev/ttyACM1", BoardDevice{BoardProtocol::kRetroWave, "/dev/ttyACM1"}, ""},
      {"serial:a:b", BoardDevice{BoardProtocol::kSerialPairs, "a:b"}, ""},
      {"opl3:/dev/ttyACM0", std::nullopt,
       "there is no OPL device \"opl3:/dev/ttyACM0\"; the devices are emulator, serial:PATH, "
       "serial-3byte:PATH, lpt:PATH or retrowave:PATH"},
      {"", std::nullopt,
       "there is no OPL device \"\"; the devices are emulator, serial:PATH, "
       "serial-3byte:PATH, lpt:PATH or retrowave:PATH"},
      {"lpt", std::nullopt, "lpt needs the path of its device, as in lpt:/dev/parport0"},
      {"serial:", std::nullopt, "serial needs the path of its device, as in serial:/dev/ttyACM0"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseBoardDevice(c.text);
    if (c.device) {
      ASSERT_TRUE(std::holds_alternative<BoardDevice>(parsed)) << c.text;
      EXPECT_EQ(std::get<BoardDevice>(parsed), *c.device) << c.text;
      // The description must give back the very text that was parsed, so a device named in a
      // message can be typed again as it stands.
      EXPECT_EQ(DescribeBoardDevice(*c.device), c.text);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
      EXPECT_EQ(std::get<std::string>(parsed), c.error);
    }
  }
}

// A device that does open gives "opened", which matches none of the expected reasons and so fails
// the comparison with a readable text.
std::string Refusal(BoardProtocol protocol, const std::string& path) {
  auto opened = OpenBoard({protocol, path});
  if (auto* reason = std::get_if<std::string>(&opened)) return *reason;
  return "opened";
}

TEST(BoardDevices, APathThatCannotBeTheBoardIsRefusedWithItsReason) {
  // The process id keeps the folders of test runs going on at the same time apart.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wavelorn-board-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "song.hsc").string();
  std::ofstream(file) << "not a board";
  // A FIFO is neither a regular file, a directory nor a device, so it draws the general wording.
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    BoardProtocol protocol;
    std::string path;
    std::string reason;
  };
  // /dev/null is a character device, so its kind alone does not rule it out; it is refused for not
  // being a terminal or for being unknown to ppdev. The two paths ending in 97 count on the
  // machine having no such device.
  const Case cases[] = {
      {BoardProtocol::kSerialPairs, file, file + " is a regular file, not a serial device"},
      {BoardProtocol::kRetroWave, dir.string(), dir.string() + " is a directory, not a serial device"},
      {BoardProtocol::kParallel, file, file + " is a regular file, not a parallel port"},
      {BoardProtocol::kSerialThreeByte, fifo, fifo + " is not a device, not a serial device"},
      {BoardProtocol::kSerialPairs, "/dev/ttyACM97",
       "/dev/ttyACM97 does not exist (is the board plugged in?)"},
      {BoardProtocol::kParallel, "/dev/parport97",
       "/dev/parport97 does not exist (is the ppdev module loaded?)"},
      {BoardProtocol::kSerialPairs, "/dev/null", "/dev/null is not a serial device (it is no terminal)"},
      {BoardProtocol::kParallel, "/dev/null", "/dev/null is not a parallel port (ppdev does not know it)"},
      {BoardProtocol::kSerialPairs, "/dev/tty",
       "/dev/tty is a terminal of yours, not a serial device with a board on it: the register "
       "bytes would land on its screen"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.protocol, c.path), c.reason);
  std::filesystem::remove_all(dir);
}

// A device the user may not open: the reason names the group that owns it. As root the
// check runs in a child that has given up root.
TEST(BoardDevices, ADeviceWithoutPermissionNamesItsGroup) {
  int master = -1;
  int slave = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The owner and the group may open the device and others may not, which is what the child meets
  // once it has stopped being root.
  ASSERT_EQ(chmod(name, 0660), 0);
  struct stat node {};
  ASSERT_EQ(stat(name, &node), 0);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      // The group has to go first, since without root the process may no longer change it. Status
      // 3 tells a failed preparation from a wrong reason, which gives 1.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    } else if (chmod(name, 0) != 0) {
      _exit(3);
    }
    const std::string reason = Refusal(BoardProtocol::kSerialPairs, name);
    // With position 0, rfind tries only the start of the text, which makes it a test for a prefix.
    // The group's name is left open because it depends on the machine. _exit leaves without
    // running the exit handlers or flushing the output buffers copied from the parent.
    _exit(reason.rfind(std::string("no permission to open ") + name + ": join its group ", 0) == 0 &&
                  reason.find("sudo usermod -aG ") != std::string::npos
              ? 0
              : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Closed only after the child has finished, because the slave's device goes away with its master
  // and the child would then find no path to be refused.
  close(master);
  close(slave);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace wavelorn::platform::board
