#pragma once
// The board's writer thread and the queue that feeds it. The main thread hands each
// register write over with the steady-clock time it is due at and never waits; the
// thread sends each write when it falls due, in order, paced by the board's link.
//
// Thread contract: Enqueue, TakeLossNotice and Shutdown are the main thread's; lost()
// and writes_sent() any thread's; SilenceFromSignal is async-signal-safe. The thread
// itself runs with the ending signals blocked, so a handler never waits for itself.
//
// When the board cannot keep up: the queue holds kQueueDepth writes (at 115200 baud,
// about 0.7 s of pairs or a second of the 3-byte coding). A write that finds it full
// gives the board up, as a write error does: from then on the board gets nothing, and
// the emulator, which has had every write all along, is what the user hears.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_driver.h"
#include "platform/host/file_descriptor.h"

namespace wavelorn::platform::board {

class BoardWriter {
 public:
  static constexpr size_t kQueueDepth = 4096;

  struct Options {
    // Called once when the board is given up, from whichever thread found it out.
    std::function<void()> on_lost;
    // From opening to the first byte; by default the driver's settle time.
    std::optional<int64_t> settle_ns;
  };

  // Starts the thread, which waits the settle time, resets the board and brings it to
  // the start image before the first queued write.
  BoardWriter(std::unique_ptr<BoardDriver> driver, std::string device_name, Options options,
              Pacer& pacer = SystemPacer());
  ~BoardWriter();
  BoardWriter(const BoardWriter&) = delete;
  BoardWriter& operator=(const BoardWriter&) = delete;

  void Enqueue(int64_t due_ns, uint16_t address, uint8_t value);
  // Once the board is lost: the message for the user, the first time it is asked.
  std::optional<std::string> TakeLossNotice();
  // Sends what is queued at once, then the silence, lets it leave and ends the thread.
  void Shutdown();
  // From a signal handler: the thread drops what is queued and silences the board.
  // Waits for that up to max_wait_ns.
  void SilenceFromSignal(int64_t max_wait_ns);

  bool lost() const { return lost_.load(); }
  std::string loss_reason() const;
  uint64_t writes_sent() const { return writes_sent_.load(std::memory_order_relaxed); }
  const std::string& device_name() const { return device_name_; }

 private:
  struct QueuedWrite {
    int64_t due_ns = 0;
    BoardWrite write;
  };
  void Run();
  // Brings the board up; false if it was lost or the thread was told to stop meanwhile.
  bool StartBoard();
  // Sleeps until when_ns, or until woken, or until the device hangs up; true when the
  // time came.
  bool WaitUntil(std::optional<int64_t> when_ns);
  bool Send(std::span<const BoardWrite> writes);
  void Lose(std::string reason);
  void Wake();
  size_t Queued() const { return tail_.load() - head_.load(); }

  std::unique_ptr<BoardDriver> driver_;
  std::string device_name_;
  Options options_;
  Pacer& pacer_;
  int64_t opened_ns_;

  std::vector<QueuedWrite> ring_;
  std::atomic<size_t> head_{0};  // next to send; the thread's
  std::atomic<size_t> tail_{0};  // next to fill; the main thread's
  std::vector<BoardWrite> batch_;

  FileDescriptor wake_read_;
  FileDescriptor wake_write_;
  std::atomic<bool> idle_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> silence_requested_{false};
  std::atomic<bool> silenced_{false};
  std::atomic<bool> lost_{false};
  std::atomic<bool> notice_taken_{false};
  std::atomic<uint64_t> writes_sent_{0};
  mutable std::mutex reason_mutex_;
  std::string reason_;
  std::thread thread_;
};

}  // namespace wavelorn::platform::board
