// The board beside the live sound: the emulator silent unless asked for, heard the
// moment the board is lost, and what the user is told, on the status line and after.

#include "platform/board/board_session.h"

#include <gtest/gtest.h>

#include "platform/board/serial_line.h"
#include "platform/headless/headless_platform.h"
#include "tests/board/serial_twin.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::board;

// The live sound as the board sees it: a recording port, and whether it is heard.
class StubSound final : public platform::audio::LiveSound {
 public:
  explicit StubSound(std::optional<std::string> warning) : warning_(std::move(warning)) {}
  platform::OplPort& port() override { return port_; }
  platform::Clock& clock() override { return clock_; }
  const std::optional<std::string>& startup_warning() const override { return warning_; }
  const platform::audio::StreamTiming& timing() const override { return timing_; }
  uint64_t late_writes() const override { return 0; }
  void Shutdown() override {}
  void SetChipHeard(bool heard) override { heard_ = heard; }
  double last_write_delay_s() const override { return 0.02; }
  // Starts as true, so a session without the monitor passes only if it really turned the emulator
  // off.
  std::atomic<bool> heard_{true};

 private:
  platform::HeadlessClock clock_;
  // Built from the clock, so it must stay declared after it: members are initialised in the order
  // of declaration.
  platform::RecordingOplPort port_{clock_};
  std::optional<std::string> warning_;
  platform::audio::StreamTiming timing_;
};

// The expectation does not stop the function: if the opening failed, std::get throws and that ends
// the test. Otherwise the driver takes over the line.
std::unique_ptr<BoardDriver> DriverFor(const SerialTwin& twin) {
  auto opened = SerialLine::Open(twin.path());
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SerialLine>>(opened));
  return MakeSerialDriver(BoardProtocol::kRetroWave,
                          std::move(std::get<std::unique_ptr<SerialLine>>(opened)));
}

TEST(BoardBesideTheSound, TheEmulatorIsHeardWithTheMonitorOrOnceTheBoardIsLost) {
  struct Case {
    bool monitor;
    std::optional<std::string> no_sound;
    std::string note;
  };
  // What the note says of the sound depends on the startup warning alone. The monitor changes only
  // whether the emulator is heard before the loss.
  const Case cases[] = {
      {false, std::nullopt, "OPL board lost: the device went away. The emulator plays on."},
      {true, std::nullopt, "OPL board lost: the device went away. The emulator plays on."},
      {false, "No sound: ...",
       "OPL board lost: the device went away. No sound device either: silence."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note + (c.monitor ? " (monitor)" : ""));
    SerialTwin twin(BoardProtocol::kRetroWave);
    StubSound sound(c.no_sound);
    const BoardDevice device{BoardProtocol::kRetroWave, twin.path()};
    BoardSession board(DriverFor(twin), device, sound, c.monitor);
    EXPECT_EQ(sound.heard_, c.monitor);
    board.port().WriteRegister(0xB0, 0x31);
    EXPECT_EQ(sound.port().ReadStatus(), board.port().ReadStatus());
    // The extra one is the register write above, behind the start image. The emulator's port must
    // hold just that one write, so the start image has gone to the board alone.
    ASSERT_TRUE(twin.WaitForWrites(StartImage(true).size() + 1));
    EXPECT_EQ(static_cast<platform::RecordingOplPort&>(sound.port()).writes.size(), 1u)
        << "the emulator follows every write";
    EXPECT_FALSE(board.port().TakeNotice().has_value());
    EXPECT_FALSE(board.FarewellNote().has_value());

    twin.Unplug();
    std::optional<std::string> note;
    // The loss shows some time after the unplugging, so the notice is polled for. The assignment
    // inside the condition keeps the one that ended the polling, and the next check needs no
    // second call.
    ASSERT_TRUE(Eventually([&] { return (note = board.port().TakeNotice()).has_value(); }));
    EXPECT_EQ(note, c.note);
    // Holds in all three cases, even the one with a startup warning: losing the board turns the
    // emulator on without asking whether a sound device exists.
    EXPECT_TRUE(sound.heard_);
    // Writes through the board's port must go on reaching the emulator after the loss, which makes
    // this its second.
    board.port().WriteRegister(0xB0, 0x11);
    EXPECT_EQ(static_cast<platform::RecordingOplPort&>(sound.port()).writes.size(), 2u);
    board.Shutdown();
    // The farewell names the device in the form the command line takes, protocol and path, where
    // the notice gives only the reason.
    EXPECT_EQ(board.FarewellNote(), "wavelorn: the OPL board on retrowave:" + twin.path() +
                                        " was lost (the device went away); the emulator "
                                        "played on from there");
  }
}

}  // namespace
}  // namespace wavelorn::testing
