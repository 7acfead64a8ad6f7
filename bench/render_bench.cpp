// The offline renderer on a busy song: all nine channels playing a note on every row at
// the fastest tempo, with slides and volume effects, resampled to 48000 Hz.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/host_files.h"
#include "song/hsc_file.h"
#include "tracker/sound/render/offline_renderer.h"
#include "tracker/sound/render/render_command.h"

namespace {

using namespace wavelorn;

std::unique_ptr<song::Song> BusySong() {
  auto s = std::make_unique<song::Song>();
  for (int i = 0; i < 9; ++i) {
    // FM pairs with feedback, vibrato and tremolo on the carrier, quick decays.
    s->InstrumentTable[i] = {0xE1, 0x21, 0x00, static_cast<uint8_t>(0x10 + i),       0xF4,
                             0xF3, 0x26, 0x36, static_cast<uint8_t>(0x0A | (i & 1)), 0,
                             0,    0};
  }
  for (int16_t p = 0; p < 4; ++p) s->OrderList[p] = p;
  s->OrderList[4] = 255;
  for (int p = 0; p < 4; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int c = 0; c < 9; ++c) {
        const int offset = song::CellOffset(row, c);
        s->Patterns[p][offset] = static_cast<uint8_t>(1 + (row * 5 + c * 7 + p * 3) % 96);
        s->Patterns[p][offset + 1] =
            static_cast<uint8_t>((row + c) % 4 == 0 ? 0x12 : (row % 8 == 0 ? 0xA8 : 0));
      }
    }
  }
  s->Patterns[0][1] = 0xF0;  // tempo 0: a row on every timer tick
  s->InitialTempo = 0;
  return s;
}

void BM_RenderBusySong(benchmark::State& state) {
  const auto song = BusySong();
  double audio_s = 0;
  for (auto _ : state) {
    const sound::RenderResult result = sound::RenderSong(*song, {});
    const auto pcm = sound::ResampleFromChip(result.chip_samples, 48000);
    benchmark::DoNotOptimize(pcm.data());
    audio_s += static_cast<double>(pcm.size()) / 48000.0;
  }
  state.counters["realtime_factor"] = benchmark::Counter(audio_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBusySong)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
void BM_RenderBusySongChipOnly(benchmark::State& state) {
  const auto song = BusySong();
  double audio_s = 0;
  for (auto _ : state) {
    const sound::RenderResult result = sound::RenderSong(*song, {});
    benchmark::DoNotOptimize(result.chip_samples.data());
    audio_s += static_cast<double>(result.chip_samples.size()) / opl2::kSampleRateHz;
  }
  state.counters["realtime_factor"] = benchmark::Counter(audio_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderBusySongChipOnly)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {

// A folder of its own with the busy song written as the tracker writes songs; removed
// when it goes.
class BusySongFolder {
 public:
  BusySongFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wavelorn-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    auto song = BusySong();
    platform::HostFileSystem files;
    std::unique_ptr<platform::FileWriter> writer;
    written_ = files.CreateWriter(song_path(), writer) == 0 &&
               song::WriteSongFile(*song, *writer, [] {}) == 0 && writer->Commit() == 0;
  }
  ~BusySongFolder() { std::filesystem::remove_all(dir_); }
  bool written() const { return written_; }
  std::string song_path() const { return dir_ + "/busy.hsc"; }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  bool written_ = false;
};

// Runs `render` with the song and `options` for `seconds` of song, and reports the
// speed and the process's peak memory.
void RunRenderCommand(benchmark::State& state, const BusySongFolder& folder, double seconds,
                      const std::vector<std::string>& options) {
  if (!folder.written()) {
    state.SkipWithError("cannot write the song");
    return;
  }
  std::vector<std::string> args = {folder.song_path(), "--seconds", std::to_string(seconds)};
  args.insert(args.end(), options.begin(), options.end());
  double audio_s = 0;
  for (auto _ : state) {
    std::ostringstream out, err;
    if (sound::RenderCommandLine(args, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    audio_s += seconds;
  }
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["realtime_factor"] = benchmark::Counter(audio_s, benchmark::Counter::kIsRate);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `render` as a user runs it, the busy song played for ten minutes into a WAV, a VGM and
// a DRO file: the speed, and the process's peak memory, which stays flat however long
// the render is (run the program by hand with --seconds 36000 to see it at 10 hours).
void BM_RenderCommandTenMinutes(benchmark::State& state) {
  const BusySongFolder folder;
  RunRenderCommand(state, folder, 600,
                   {"-o", folder.File("busy.wav"), "--vgm", folder.File("busy.vgm"), "--dro",
                    folder.File("busy.dro")});
}
BENCHMARK(BM_RenderCommandTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// `render --stems` on the same ten minutes: the mix and nine voices from one run, each
// chip sounding one channel of the nine. Its peak memory stays flat as well (by hand:
// /usr/bin/time -v with --seconds 600 and 3600 give the same peak).
void BM_RenderStemsTenMinutes(benchmark::State& state) {
  const BusySongFolder folder;
  RunRenderCommand(state, folder, 600, {"--stems", folder.File("stems")});
}
BENCHMARK(BM_RenderStemsTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

// `render --normalize`, ten minutes and an hour: the chip plays the song twice, the
// first time to measure its peak, and neither run holds more than the last seconds of
// it, so the peak memory of the two lengths is the same. The peak is the process's: run
// each length alone (--benchmark_filter=Normalized/600, then /3600) to compare them.
void BM_RenderCommandNormalized(benchmark::State& state) {
  const BusySongFolder folder;
  RunRenderCommand(state, folder, static_cast<double>(state.range(0)),
                   {"-o", folder.File("busy.wav"), "--normalize"});
}
BENCHMARK(BM_RenderCommandNormalized)
    ->Arg(600)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
