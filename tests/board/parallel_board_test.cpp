// OPL2LPT and OPL3LPT on the ppdev stand-in: the song's writes on the bus as the
// emulator got them, each with the address and data strobes in the board's sequence,
// the data steady through every pulse, and the chip's waits kept.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/board/board_driver.h"
#include "tests/board/board_rig.h"
#include "tests/board/parallel_twin.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::board;
namespace keys = platform::keys;

TEST(ParallelBoard, ASongCrossesTheBusAsTheEmulatorGotItWithTheChipsWaitsKept) {
  ParallelTwin twin;
  BoardWriter writer(MakeParallelDriver(twin.Lines(), SystemPacer()), "lpt:twin", {});
  Session session;
  BoardOplPort port(session.host.opl, nullptr, writer, false);
  session.tracker.platform.opl = &port;
  WriteTestSong(session);
  session.keys().Key(keys::kF5);
  session.keys().Wait(3.0);
  session.Run();
  writer.Shutdown();  // the twin is read from here on only

  std::vector<BoardWrite> expected = AsBoardWrites(session.writes());
  const std::vector<BoardWrite> silence = SilenceWrites();
  expected.insert(expected.end(), silence.begin(), silence.end());
  const size_t start = StartImage(true).size();
  ASSERT_EQ(twin.writes.size(), start + expected.size());
  EXPECT_EQ(WritesOf(twin.writes, start), expected);
  EXPECT_TRUE(twin.faults.empty()) << twin.faults.front();
  EXPECT_GE(twin.shortest_address_wait_ns, 3300);
  EXPECT_GE(twin.shortest_data_wait_ns, 23000);

  // Each write: the address strobe, then the data strobe. The start image's OPL3
  // registers go through the bank-1 sequence.
  const std::vector<uint8_t> first(twin.controls.begin(), twin.controls.begin() + 6);
  EXPECT_EQ(first, (std::vector<uint8_t>{0x0D, 0x09, 0x0D, 0x0C, 0x08, 0x0C}));
  const auto bank_one = std::find_if(twin.writes.begin(), twin.writes.end(),
                                     [](const TwinWrite& w) { return w.write.address == 0x105; });
  ASSERT_NE(bank_one, twin.writes.end());
  const size_t at = 6 * static_cast<size_t>(bank_one - twin.writes.begin());
  EXPECT_EQ(std::vector<uint8_t>(twin.controls.begin() + static_cast<long>(at),
                                 twin.controls.begin() + static_cast<long>(at + 3)),
            (std::vector<uint8_t>{0x05, 0x01, 0x05}));
}

TEST(ParallelBoard, APortThatRefusesALineChangeIsGivenUp) {
  ParallelTwin twin;
  bool heard = false;
  BoardWriter writer(MakeParallelDriver(twin.Lines(), SystemPacer()), "lpt:twin",
                     {.on_lost = [&heard] { heard = true; }, .settle_ns = std::nullopt});
  ASSERT_TRUE(Eventually([&] { return writer.writes_sent() >= StartImage(true).size(); }));
  twin.refuse = true;
  writer.Enqueue(0, 0xB0, 0x31);
  ASSERT_TRUE(Eventually([&] { return writer.lost(); }));
  EXPECT_EQ(writer.loss_reason(), "the twin refused");
  writer.Shutdown();
  EXPECT_TRUE(heard);
}

}  // namespace
}  // namespace wavelorn::testing
