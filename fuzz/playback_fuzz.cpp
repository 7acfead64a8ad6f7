// The playback engine on arbitrary song bytes: every order entry, pattern number,
// instrument cell, effect and initial tempo a file can hold, with fast-forwards at
// arbitrary rows. Every tick keeps the position inside the order list and the
// patterns, and writes only registers the chip has.
//
// Input: the song file, then 50 bytes for order positions 50-99, two bytes of initial
// tempo, and a fast-forward mask (one bit a row).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/fuzz_check.h"
#include "platform/headless/headless_platform.h"
#include "song/hsc_file.h"
#include "tracker/screen/services.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/startup.h"
#include "tracker/shell/status_line.h"
#include "tracker/tracker.h"

using namespace wavelorn;

namespace {

constexpr size_t kTailBytes = 50 + 2 + 8;
constexpr int kTicks = 3000;
constexpr double kTick = 1.0 / platform::kTimerTicksPerSecond;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto host = std::make_unique<platform::HeadlessPlatform>();
  auto tracker = std::make_unique<Tracker>(host->platform);
  shell::ConnectServices(*tracker);
  shell::PrepareKeyTexts(*tracker);
  shell::Initialise(*tracker);

  const size_t song_bytes = size > kTailBytes ? size - kTailBytes : size;
  song::ReadSongFile(tracker->song, std::span<const uint8_t>(data, song_bytes));
  uint64_t fast_forward_rows = 0;
  if (size > kTailBytes) {
    const uint8_t* tail = data + song_bytes;
    for (int p = 0; p < 50; ++p) tracker->song.OrderList[50 + p] = tail[p];
    tracker->song.InitialTempo = static_cast<int16_t>(tail[50] | (tail[51] << 8));
    for (int i = 0; i < 8; ++i) fast_forward_rows |= static_cast<uint64_t>(tail[52 + i]) << (8 * i);
  }

  shell::PlaySong(*tracker);
  const sound::PlaybackState& play = tracker->playback;
  for (int tick = 0; tick < kTicks; ++tick) {
    host->opl.writes.clear();
    if (play.CurrentRow >= 0 && (fast_forward_rows >> (play.CurrentRow & 63) & 1) && tick % 7 == 0)
      screen::FastForwardKey(*tracker);
    shell::PollPlayback(*tracker);
    fuzz::Check(play.CurrentRow >= -1 && play.CurrentRow <= 63, "the row is one of 64");
    fuzz::Check(play.SequencePosition >= 0 && play.SequencePosition <= song::kOrderListLength,
                "the position stays in the order list");
    for (const platform::OplWrite& write : host->opl.writes)
      fuzz::Check(write.reg <= 0xF5, "only the chip's registers are written");
    host->clock.Advance(kTick);
  }
  return 0;
}
