// The serial boards on their pseudo-terminal twins: a song reaches the board write for
// write as it reaches the emulator, after the start the sheet of each adapter asks for,
// and the board ends silent; faults on the line end in a resynchronised stream or in the
// emulator taking over, never in a blocked tracker or a lost song.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/board/board_encoding.h"
#include "tests/board/board_rig.h"
#include "tests/support/screen_picture.h"
#include "tests/terminal/tmux_session.h"

namespace wavelorn::testing {
namespace {

using namespace platform::board;
namespace keys = platform::keys;

// The song test runs once for each entry. A protocol added here needs a case in
// SerialTwin::Decode: the default there drops every byte, and WaitForWrites would run out its
// time.
constexpr BoardProtocol kSerialProtocols[] = {BoardProtocol::kSerialPairs,
                                              BoardProtocol::kSerialThreeByte,
                                              BoardProtocol::kRetroWave};

std::string Name(BoardProtocol protocol) { return std::string(ProtocolName(protocol)); }

// What a board on this protocol must receive for these register writes.
std::vector<BoardWrite> AsSent(BoardProtocol protocol, std::vector<BoardWrite> writes) {
  // The RetroWave's OPL3 takes only 0 in its test register.
  if (protocol == BoardProtocol::kRetroWave)
    for (BoardWrite& write : writes)
      if (write.address == 0x01) write.value = 0;
  return writes;
}

// A tracker whose OPL port is the board's, over the recorder the headless platform has.
struct BoardSessionRig {
  // The delay is captured by value, so the port can call the function after this constructor has
  // returned. The rig must outlive this object, because the port sends through the rig's writer.
  explicit BoardSessionRig(SerialRig& rig, double delay_s = 0)
      : port(session.host.opl, [delay_s] { return delay_s; }, *rig.writer, false) {
    session.tracker.platform.opl = &port;
    WriteTestSong(session);
  }
  // Must stay ahead of port: members are built in the order they are declared, and port's
  // constructor is handed session.host.opl.
  Session session;
  BoardOplPort port;
};

// The text comes back padded to 80 columns and ends in a newline, so a comparison of the whole
// line has to supply both.
std::string StatusLine(const Session& session) {
  return ScreenPicture(session.host, 50, 1, 1, 80);
}

// The session's own record is the reference: AsSent turns it into what this board should get, and
// the twin's list is compared with it from the end of the start image on. The sound is compared
// next, and the silence last, all on the same run.
TEST(SerialBoards, ASongReachesTheBoardWriteForWriteAsItReachesTheEmulator) {
  for (const BoardProtocol protocol : kSerialProtocols) {
    SCOPED_TRACE(Name(protocol));
    SerialRig rig(protocol);
    BoardSessionRig tracker(rig);
    tracker.session.keys().Key(keys::kF5);
    tracker.session.keys().Wait(4.0);
    tracker.session.Run();
    const std::vector<BoardWrite> played =
        AsSent(protocol, AsBoardWrites(tracker.session.writes()));
    // Guards against an empty success: if the song never got going, the few writes of the reset
    // and the start would still match. More than 100 others must have come from playing.
    ASSERT_GT(played.size(), kChipResetWrites + kSongStartWrites + 100);
    const size_t start = StartWrites(protocol);
    // Run returning does not mean the bytes have arrived: they still pass through the writer, the
    // pseudo-terminal and the twin's thread.
    ASSERT_TRUE(rig.twin.WaitForWrites(start + played.size()));
    EXPECT_EQ(WritesOf(rig.twin.writes(), start), played);

    // The sound the board makes is the emulator's: a chip fed the same start and the
    // emulator's writes sounds sample for sample as the twin's chip does.
    opl2::Ym3812 emulator;
    // The start image is fed in as well, since the registers it sets shape the sound. Neither chip
    // generates samples between writes, so the times at which the twin got them make no difference
    // to the comparison.
    for (const BoardWrite& write : WritesOf(rig.twin.writes()))
      if (write.address < 0x100) emulator.Write(static_cast<uint8_t>(write.address), write.value);
    std::vector<int16_t> expected(20000);
    emulator.Generate(expected.data(), expected.size());
    const std::vector<int16_t> heard = rig.twin.Render(expected.size());
    EXPECT_EQ(heard, expected);
    // Two silent chips would compare equal too, so at least one sample must differ from 0.
    EXPECT_NE(std::count(heard.begin(), heard.end(), 0), static_cast<long>(heard.size()))
        << "the song still sounds";

    // Shutdown sends the silencing writes, so it must follow the render above; the other way
    // round, the twin's chip would already have been silenced.
    rig.writer->Shutdown();
    const std::vector<BoardWrite> silence = SilenceWrites();
    ASSERT_TRUE(rig.twin.WaitForWrites(start + played.size() + silence.size()));
    EXPECT_EQ(WritesOf(rig.twin.writes(), start + played.size()), silence) << "silent at the end";
    EXPECT_FALSE(rig.writer->lost());
    EXPECT_FALSE(rig.emulator_heard);
  }
}

// Checks three things from the twin's byte times and events: how long after opening the first byte
// came, that the reset command leads the stream, and how long the line rested before the byte that
// follows it.
TEST(SerialBoards, EachBoardStartsAfterTheWaitsItsFirmwareNeeds) {
  struct Case {
    BoardProtocol protocol;
    int64_t first_byte_after_ns;  // from opening
    size_t reset_bytes;           // the reset command, before the pause
    int64_t pause_ns;             // between it and the start image
  };
  std::vector<uint8_t> retrowave_start;
  for (const auto& payload : RetroWaveStartPayloads())
    AppendRetroWaveFrame(retrowave_start, payload);
  for (const Case& c : {Case{BoardProtocol::kSerialPairs, kArduinoSettleNs, 2, kPairResetPauseNs},
                        Case{BoardProtocol::kSerialThreeByte, kArduinoSettleNs, 0, 0},
                        Case{BoardProtocol::kRetroWave, 0, retrowave_start.size(),
                             kRetroWaveResetPauseNs}}) {
    SCOPED_TRACE(Name(c.protocol));
    SerialRig rig(c.protocol, std::nullopt);
    ASSERT_TRUE(rig.twin.WaitForWrites(StartWrites(c.protocol)));
    const std::vector<uint8_t> bytes = rig.twin.bytes();
    const std::vector<int64_t> times = rig.twin.byte_times_ns();
    // No allowance is needed here: a late stamp on the first byte can only lengthen this gap.
    EXPECT_GE(times.front() - rig.opened_ns, c.first_byte_after_ns);
    // No reset command on this protocol, so there is neither a pause nor a reset event to look
    // for.
    if (c.reset_bytes == 0) continue;
    const std::vector<uint8_t> sent(bytes.begin(), bytes.begin() + static_cast<long>(c.reset_bytes));
    if (c.protocol == BoardProtocol::kSerialPairs) {
      EXPECT_EQ(sent, std::vector<uint8_t>(kPairResetCommand.begin(), kPairResetCommand.end()));
    } else {
      EXPECT_EQ(sent, retrowave_start);
    }
    // The twin stamps a byte when its reader gets to it, which on a loaded machine can
    // be a little after it arrived.
    constexpr int64_t kTwinReadLagNs = 5'000'000;
    // Compares the last reset byte with the one after it; for the pairs these are times[1] and
    // times[2]. If the reset byte is stamped 3 ms late and the next one on time, the gap reads 3
    // ms short, which the lag allows for. A late stamp on the second byte only widens it.
    EXPECT_GE(times[c.reset_bytes] - times[c.reset_bytes - 1], c.pause_ns - kTwinReadLagNs);
    const std::vector<TwinEvent> events = rig.twin.events();
    const auto reset = std::find_if(events.begin(), events.end(),
                                    [](const TwinEvent& e) { return e.kind == TwinEvent::kReset; });
    const auto write = std::find_if(events.begin(), events.end(),
                                    [](const TwinEvent& e) { return e.kind == TwinEvent::kWrite; });
    // Also fails when no reset was seen: `reset` is then end(), which is not before any write.
    EXPECT_LT(reset, write) << "the board's chip was reset before the first write";
  }
}

// Five writes about 15 ms apart are made under a delay of 80 ms, so on an unhurried machine all of
// them are waiting before the first is due. Each has its own address and value, so a lost or
// swapped one shows at its index.
TEST(SerialBoards, AWriteLeavesForTheBoardWhenTheEmulatorPlaysItNotBefore) {
  SerialRig rig(BoardProtocol::kSerialThreeByte);
  ASSERT_TRUE(rig.twin.WaitForWrites(StartWrites(BoardProtocol::kSerialThreeByte)));
  constexpr double kDelayS = 0.080;
  Session session;
  BoardOplPort port(session.host.opl, [] { return kDelayS; }, *rig.writer, false);
  std::vector<int64_t> made_ns;
  for (int i = 0; i < 5; ++i) {
    // Taken before the call, so whenever the port starts counting the delay, it is no earlier than
    // this. A write held for the full delay cannot measure short.
    made_ns.push_back(SteadyNowNs());
    port.WriteRegister(static_cast<uint8_t>(0xA0 + i), static_cast<uint8_t>(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  const size_t start = StartWrites(BoardProtocol::kSerialThreeByte);
  ASSERT_TRUE(rig.twin.WaitForWrites(start + made_ns.size()));
  const std::vector<TwinWrite> writes = rig.twin.writes();
  for (size_t i = 0; i < made_ns.size(); ++i) {
    EXPECT_EQ(writes[start + i].write, (BoardWrite{static_cast<uint16_t>(0xA0 + i),
                                                   static_cast<uint8_t>(i)}));
    // A lower bound only, 80,000,000 ns: a busy machine may deliver late without failing the test.
    EXPECT_GE(writes[start + i].arrived_ns - made_ns[i], static_cast<int64_t>(kDelayS * 1e9))
        << "write " << i;
  }
}

// The tracker's own ends reach the board: its chip reset, then the board's silence.
TEST(SerialBoards, QuittingAndTheGeneralHandlerLeaveTheBoardSilent) {
  struct Case {
    const char* name;
    int exit_code;
    std::function<void(Session&)> end;
  };
  const Case cases[] = {
      {"quit", 0,
       [](Session& s) {
         s.keys().Key(keys::Ctrl('Q'));
         s.keys().Type("Y");
         s.Run();
       }},
      {"general handler", 1,
       [](Session& s) {
         s.StartUp();
         s.keys().Type(" ");
         s.RunProcedure([&] { shell::RaiseError(s.tracker, platform::kIllegalArgument); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerialRig rig(BoardProtocol::kSerialPairs);
    BoardSessionRig tracker(rig);
    c.end(tracker.session);
    // Shows that the session ended in the way this case is about; the comparison of writes below
    // would hold for another ending as well.
    ASSERT_EQ(tracker.session.exit_code, c.exit_code);
    rig.writer->Shutdown();
    // AsSent can be left out, as it changes writes for the RetroWave alone.
    const std::vector<BoardWrite> played = AsBoardWrites(tracker.session.writes());
    const std::vector<BoardWrite> silence = SilenceWrites();
    const size_t start = StartWrites(BoardProtocol::kSerialPairs);
    ASSERT_TRUE(rig.twin.WaitForWrites(start + played.size() + silence.size()));
    std::vector<BoardWrite> expected = played;
    expected.insert(expected.end(), silence.begin(), silence.end());
    EXPECT_EQ(WritesOf(rig.twin.writes(), start), expected);
    const std::vector<int16_t> after = rig.twin.Render(4000);
    EXPECT_EQ(std::count(after.begin(), after.end(), 0), 4000);
  }
}

TEST(SerialBoards, AFrameCutShortIsSentAgainWholeOrGivesTheBoardUp) {
  struct Case {
    BoardProtocol protocol;
    size_t keep;  // bytes of the next piece of traffic that go out
    bool lost;
  };
  // What matters is where the cut falls. Four bytes are two whole pairs, so the next pair is still
  // in step. Three end inside a pair, and as pairs carry no marker, whatever followed would be
  // read shifted: the writer must give up. In the three-byte coding the fourth byte is a marker,
  // and the marker of the frame sent again clears it; on the RetroWave the next select byte drops
  // the unfinished transaction.
  for (const Case& c : {Case{BoardProtocol::kSerialThreeByte, 4, false},
                        Case{BoardProtocol::kRetroWave, 5, false},
                        Case{BoardProtocol::kSerialPairs, 4, false},
                        Case{BoardProtocol::kSerialPairs, 3, true}}) {
    SCOPED_TRACE(Name(c.protocol) + " keeping " + std::to_string(c.keep));
    SerialRig rig(c.protocol);
    const size_t start = StartWrites(c.protocol);
    ASSERT_TRUE(rig.twin.WaitForWrites(start));
    Session session;
    BoardOplPort port(session.host.opl, nullptr, *rig.writer, false);
    // Set only after the start image has arrived, so that the cut hits the writes made below and
    // not the start.
    rig.line->CutNext(c.keep);
    std::vector<BoardWrite> written;
    for (int i = 0; i < 8; ++i) {
      written.push_back({static_cast<uint16_t>(0x40 + i), static_cast<uint8_t>(0x11 * i)});
      port.WriteRegister(static_cast<uint8_t>(written.back().address), written.back().value);
    }
    if (c.lost) {
      ASSERT_TRUE(Eventually([&] { return rig.writer->lost(); }));
      EXPECT_NE(rig.writer->loss_reason().find("lost step"), std::string::npos)
          << rig.writer->loss_reason();
      EXPECT_TRUE(rig.emulator_heard) << "the emulator takes over";
      const auto note = port.TakeNotice();
      ASSERT_TRUE(note.has_value());
      EXPECT_EQ(note->rfind("OPL board lost: it lost step", 0), 0u) << *note;
      EXPECT_FALSE(port.TakeNotice().has_value()) << "said once";
      continue;
    }
    ASSERT_TRUE(rig.twin.WaitForWrites(start + written.size()));
    // WaitForWrites returns as soon as the count is reached. The extra time lets a frame sent
    // twice turn up, and the comparison of the whole list then catches it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(WritesOf(rig.twin.writes(), start), written);
    EXPECT_FALSE(rig.writer->lost());
  }
}

TEST(SerialBoards, AByteLostOnTheWireCostsTheSyncCodingOneWrite) {
  SerialRig rig(BoardProtocol::kSerialThreeByte);
  const size_t start = StartWrites(BoardProtocol::kSerialThreeByte);
  // The index for DropByte counts from the bytes received so far, so the whole start image must be
  // in first; otherwise the dropped byte would belong to the start.
  ASSERT_TRUE(rig.twin.WaitForWrites(start));
  // The middle byte of the fourth write after the start image.
  rig.twin.DropByte(rig.twin.bytes().size() + 3 * kThreeByteBytes + 1);
  Session session;
  BoardOplPort port(session.host.opl, nullptr, *rig.writer, false);
  std::vector<BoardWrite> written;
  for (int i = 0; i < 10; ++i) {
    written.push_back({static_cast<uint16_t>(0x60 + i), static_cast<uint8_t>(0xF0 + i)});
    port.WriteRegister(static_cast<uint8_t>(written.back().address), written.back().value);
  }
  ASSERT_TRUE(rig.twin.WaitForWrites(start + written.size() - 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<BoardWrite> expected = written;
  // The fourth frame reaches the decoder as a marker and one more byte, and the fifth frame's
  // marker clears both. So address 0x63 with value 0xF3 is missing, while 0x64 arrives whole.
  expected.erase(expected.begin() + 3);
  EXPECT_EQ(WritesOf(rig.twin.writes(), start), expected);
}

TEST(SerialBoards, ABoardUnpluggedMidSongLeavesTheSongToTheEmulatorAndSaysSo) {
  SerialRig rig(BoardProtocol::kSerialPairs);
  BoardSessionRig tracker(rig);
  Session& s = tracker.session;
  s.keys().Key(keys::kF5);
  s.keys().Wait(1.0);
  s.keys().Then([&] {
    rig.twin.Unplug();
    // Waits inside the key script, so the steps after it start with the loss already known to the
    // writer. A failed ASSERT here leaves only the lambda; the script goes on.
    ASSERT_TRUE(Eventually([&] { return rig.writer->lost(); }));
  });
  s.keys().Wait(0.5);
  s.keys().Then([&] {
    EXPECT_TRUE(rig.emulator_heard);
    // The text is 61 characters, and 19 spaces fill the 80 columns: nothing of the line's earlier
    // contents may show through.
    EXPECT_EQ(StatusLine(s), " OPL board lost: the device went away. The emulator plays on." +
                                 std::string(19, ' ') + "\n");
    EXPECT_TRUE(s.tracker.playback.IsPlaying);
  });
  const size_t rows_before = s.writes().size();
  s.keys().Wait(7.0);
  s.keys().Then([&] {
    EXPECT_NE(StatusLine(s).find("Sequence:"), std::string::npos)
        << "the song's numbers come back: " << StatusLine(s);
  });
  s.Run();
  EXPECT_GT(s.writes().size(), rows_before) << "the song went on, on the emulator";
}

// The twin stops reading but keeps its side open, so the device is still there and only the
// writer's own limits can end the wait.
TEST(SerialBoards, AStalledBoardNeverHoldsTheTrackerUpAndIsGivenUp) {
  SerialRig rig(BoardProtocol::kSerialPairs);
  ASSERT_TRUE(rig.twin.WaitForWrites(StartWrites(BoardProtocol::kSerialPairs)));
  rig.twin.SetStalled(true);
  Session session;
  BoardOplPort port(session.host.opl, nullptr, *rig.writer, false);
  // Far more than the queue and the pseudo-terminal hold; were a write to wait for the
  // board, this loop would never end.
  for (int i = 0; i < 400000 && !rig.writer->lost(); ++i) {
    port.WriteRegister(0xA0, static_cast<uint8_t>(i));
    // Short rests, 98 at most and so about half a second in all, let the writer's thread run and
    // notice the stall while writes keep coming.
    if (i % 4096 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(Eventually([&] { return rig.writer->lost(); }));
  EXPECT_TRUE(rig.emulator_heard);
  const std::string reason = rig.writer->loss_reason();
  // Which limit is met first depends on how much the pseudo-terminal swallows and how the threads
  // are scheduled, so either reason will do.
  EXPECT_TRUE(reason == "it fell 4096 writes behind" || reason == "it took no byte for 1 s")
      << reason;
  EXPECT_EQ(session.host.opl.writes.size() > 4096, true) << "the emulator had every write";
}

}  // namespace
}  // namespace wavelorn::testing
