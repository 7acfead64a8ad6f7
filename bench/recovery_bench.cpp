// What keeping unsaved work costs the key loop: the look at the song after keys (the
// file a save would write, its hash, the copy kept for a signal) and a periodic copy
// written to disk, on a song of all 50 patterns.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "platform/host/recovery_store.h"
#include "platform/memory_writer.h"
#include "song/hsc_file.h"
#include "tracker/shell/commands.h"
#include "tracker/shell/recovery.h"
#include "tracker/tracker.h"

namespace {

using namespace wavelorn;

void FillAllPatterns(song::Song& song) {
  for (int16_t p = 0; p < song::kSequenceLength; ++p) song.OrderList[p] = p;
  for (auto& pattern : song.Patterns)
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7);
}

std::string ScratchPlace() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wavelorn-bench-XXXXXX");
  return mkdtemp(pattern.data());
}

// One key read, then the idle pass that follows it.
void BM_LookAtTheSongAfterAKey(benchmark::State& state) {
  const std::string place = ScratchPlace();
  platform::HeadlessPlatform host;
  platform::HostRecoveryStore store(place);
  platform::InstallRecoveryOnSignals(store);
  host.platform.recovery = &store;
  auto tracker = std::make_unique<Tracker>(host.platform);
  shell::ConnectServices(*tracker);
  FillAllPatterns(tracker->song);
  int note = 0;
  for (auto _ : state) {
    tracker->song.Patterns[7][0] = static_cast<uint8_t>(++note % 96);  // the key's change
    ++tracker->keys.KeysRead;
    shell::RecoveryIdle(*tracker);
  }
  platform::RemoveRecoveryOnSignals();
  std::filesystem::remove_all(place);
}
BENCHMARK(BM_LookAtTheSongAfterAKey)->Unit(benchmark::kMicrosecond);

// The copy written every few minutes of unsaved changes: whole, synced, linked into
// place, the old ones beyond the newest five cleared.
void BM_WriteAPeriodicCopy(benchmark::State& state) {
  const std::string place = ScratchPlace();
  platform::HostRecoveryStore store(place);
  auto song = std::make_unique<song::Song>();
  FillAllPatterns(*song);
  platform::MemoryWriter image;
  song::WriteSongFile(*song, image, nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(store.WriteCopy(image.bytes, "bench", false));
  state.counters["song_bytes"] = static_cast<double>(image.bytes.size());
  std::filesystem::remove_all(place);
}
BENCHMARK(BM_WriteAPeriodicCopy)->Unit(benchmark::kMillisecond);

}  // namespace
