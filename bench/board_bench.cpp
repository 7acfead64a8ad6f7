// What a board costs the key loop: the time one register write takes the main thread
// with a board behind the port, while the board takes bytes and while it has stopped
// taking them (its reader stalled, until the queue fills and the board is given up).
// Each run writes 20000 registers through the board's OPL port over a pseudo-terminal,
// 400 on each 20 ms tick (a chip reset and a busy row's worth); the counters are the
// mean and the longest write, in microseconds, whether the board was given up, and the
// writes the far end read per second of the run.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <variant>

#include "platform/board/board_opl_port.h"
#include "platform/board/board_writer.h"
#include "platform/board/serial_line.h"
#include "platform/headless/headless_platform.h"

namespace {

using namespace wavelorn::platform;
using namespace wavelorn::platform::board;

// The far end of the line: reads everything, or nothing while stalled.
struct FarEnd {
  int master = -1;
  int slave = -1;
  std::string path;
  std::atomic<bool> stalled{false};
  std::atomic<bool> stop{false};
  std::atomic<size_t> bytes{0};
  std::thread reader;
  FarEnd() {
    char name[256] = {};
    openpty(&master, &slave, name, nullptr, nullptr);
    path = name;
    reader = std::thread([this] {
      char buffer[4096];
      while (!stop) {
        pollfd watch{master, POLLIN, 0};
        if (stalled || poll(&watch, 1, 5) <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          continue;
        }
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) bytes += static_cast<size_t>(got);
      }
    });
  }
  ~FarEnd() {
    stop = true;
    reader.join();
    close(master);
    close(slave);
  }
};

void BoardWrite(benchmark::State& state, bool stalled) {
  constexpr int kWrites = 20000;
  constexpr int kWritesPerTick = 400;
  constexpr auto kTick = std::chrono::milliseconds(20);
  for (auto _ : state) {
    FarEnd far_end;
    auto line = SerialLine::Open(far_end.path);
    if (!std::holds_alternative<std::unique_ptr<SerialLine>>(line)) {
      state.SkipWithError("no pseudo-terminal");
      return;
    }
    BoardWriter writer(MakeSerialDriver(BoardProtocol::kSerialPairs,
                                        std::move(std::get<std::unique_ptr<SerialLine>>(line))),
                       "bench", {.on_lost = nullptr, .settle_ns = 0});
    HeadlessClock clock;
    RecordingOplPort shadow(clock);
    BoardOplPort port(shadow, nullptr, writer, false);
    far_end.stalled = stalled;
    double total_us = 0;
    double longest_us = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i) {
      if (i % kWritesPerTick == 0) std::this_thread::sleep_until(start + i / kWritesPerTick * kTick);
      const auto before = std::chrono::steady_clock::now();
      port.WriteRegister(static_cast<uint8_t>(0xA0 + i % 9), static_cast<uint8_t>(i));
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
              .count();
      total_us += us;
      longest_us = std::max(longest_us, us);
    }
    writer.Shutdown();
    const double run_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["mean_write_us"] = total_us / kWrites;
    state.counters["longest_write_us"] = longest_us;
    state.counters["board_lost"] = writer.lost() ? 1 : 0;
    state.counters["writes_read_per_s"] = static_cast<double>(far_end.bytes) / 2 / run_s;
  }
}

void BM_BoardWrite_Taking(benchmark::State& state) { BoardWrite(state, false); }
void BM_BoardWrite_Stalled(benchmark::State& state) { BoardWrite(state, true); }
BENCHMARK(BM_BoardWrite_Taking)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardWrite_Stalled)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
