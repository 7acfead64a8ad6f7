/*
 * Joins a board writer to a twin and supplies what tests compare. A write passes from the writer
 * through its driver and the cutting line to the serial line opened on the twin's path. A test can
 * cut that path through the rig's raw pointer, and the writer's loss callback sets a flag. If
 * opening fails, the line and the writer stay null. The other helpers fill a song and turn both
 * sides' writes into one type.
 */
#include "tests/board/board_rig.h"

#include <gtest/gtest.h>

#include "tests/support/song_cells.h"

namespace wavelorn::testing {

using namespace platform::board;

LineResult CuttingLine::WriteAll(std::span<const uint8_t> bytes) {
  // SIZE_MAX means no cut. With 5 to keep and pieces of 3 bytes, the first goes whole and leaves
  // 2; the second sends 2, fails and reports 2 sent.
  const size_t keep = cut_keep_.load();
  if (keep >= bytes.size()) {
    if (keep != SIZE_MAX) cut_keep_ = keep - bytes.size();
    return line_->WriteAll(bytes);
  }
  cut_keep_ = SIZE_MAX;
  LineResult kept = line_->WriteAll(bytes.first(keep));
  if (kept.status != LineResult::kDone) return kept;
  return {LineResult::kError, keep, "write error: a byte was lost"};
}

SerialRig::SerialRig(BoardProtocol protocol, std::optional<int64_t> settle_ns) : twin(protocol) {
  auto opened = SerialLine::Open(twin.path());
  if (auto* reason = std::get_if<std::string>(&opened)) {
    ADD_FAILURE() << *reason;
    return;
  }
  opened_ns = SteadyNowNs();
  auto cutting = std::make_unique<CuttingLine>(std::move(std::get<0>(opened)));
  // Taken before the move: the object stays where it is, so the pointer holds as long as the
  // driver does.
  line = cutting.get();
  writer = std::make_unique<BoardWriter>(
      MakeSerialDriver(protocol, std::move(cutting)), twin.device(),
      BoardWriter::Options{.on_lost = [this] { emulator_heard = true; }, .settle_ns = settle_ns});
}

SerialRig::~SerialRig() {
  // The callback uses the rig's members, so the writer stops while they still exist.
  if (writer) writer->Shutdown();
}

size_t StartWrites(BoardProtocol protocol) {
  return StartImage(protocol != BoardProtocol::kSerialPairs).size();
}

void WriteTestSong(Session& session) {
  song::Song& song = session.tracker.song;
  // Bytes in the order the engine writes them: carrier then modulator characteristic,
  // levels, attack/decay, sustain/release, feedback/connection, waveforms.
  const song::Instrument tone = {0x21, 0x21, 0x00, 0x18, 0xF4, 0xF4, 0x26, 0x26, 0x0A, 0x01, 0x00, 0};
  for (int instrument = 0; instrument < 9; ++instrument) song.InstrumentTable[instrument] = tone;
  // Notes run from 37 to 72: row 34 on channel 2 gives 37 + 44 % 36 = 45.
  for (int row = 0; row < 64; row += 2)
    for (int channel = 0; channel < 4; ++channel)
      SetCell(song, 0, row, channel, 37 + (row + 5 * channel) % 36);
  song.OrderList[0] = 0;
  song.OrderList[1] = 255;
}

std::vector<BoardWrite> AsBoardWrites(const std::vector<platform::OplWrite>& writes) {
  std::vector<BoardWrite> out;
  for (const auto& write : writes) out.push_back({write.reg, write.value});
  return out;
}

std::vector<BoardWrite> WritesOf(const std::vector<TwinWrite>& writes, size_t from) {
  std::vector<BoardWrite> out;
  for (size_t i = from; i < writes.size(); ++i) out.push_back(writes[i].write);
  return out;
}

}  // namespace wavelorn::testing
