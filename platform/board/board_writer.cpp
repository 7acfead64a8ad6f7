#include "platform/board/board_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <utility>

namespace wavelorn::platform::board {
namespace {

// Writes due within this of one another leave together, in one piece of traffic.
constexpr int64_t kBatchWindowNs = 200'000;
constexpr size_t kMostWritesPerSend = 256;
// The host's own sleeps (the parallel port's microsecond waits) are this precise in the
// writer thread; Linux's default slack is 50 us.
constexpr unsigned long kTimerSlackNs = 1000;

class MonotonicPacer final : public Pacer {
 public:
  int64_t NowNs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  }
  void SleepUntilNs(int64_t when_ns) override {
    const timespec when{static_cast<time_t>(when_ns / 1'000'000'000),
                        static_cast<long>(when_ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
    }
  }
};

// The signals that end the program: their handlers run on the main thread, never here.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
    sigaddset(&set, signal_number);
  return set;
}

}  // namespace

Pacer& SystemPacer() {
  static MonotonicPacer pacer;
  return pacer;
}

BoardWriter::BoardWriter(std::unique_ptr<BoardDriver> driver, std::string device_name,
                         Options options, Pacer& pacer)
    : driver_(std::move(driver)),
      device_name_(std::move(device_name)),
      options_(std::move(options)),
      pacer_(pacer),
      opened_ns_(pacer.NowNs()),
      ring_(kQueueDepth) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_.Reset(fds[0]);
    wake_write_.Reset(fds[1]);
  }
  // The thread inherits the mask in force when it is made.
  const sigset_t blocked = EndingSignals();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &blocked, &previous);
  thread_ = std::thread([this] { Run(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

BoardWriter::~BoardWriter() { Shutdown(); }

void BoardWriter::Enqueue(int64_t due_ns, uint16_t address, uint8_t value) {
  if (lost_.load() || stop_.load()) return;
  const size_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load() == ring_.size()) {
    Lose("it fell " + std::to_string(kQueueDepth) + " writes behind");
    return;
  }
  ring_[tail % ring_.size()] = {due_ns, {address, value}};
  tail_.store(tail + 1);
  if (idle_.load()) Wake();
}

std::optional<std::string> BoardWriter::TakeLossNotice() {
  if (!lost_.load() || notice_taken_.exchange(true)) return std::nullopt;
  return loss_reason();
}

std::string BoardWriter::loss_reason() const {
  const std::lock_guard<std::mutex> lock(reason_mutex_);
  return reason_;
}

void BoardWriter::Shutdown() {
  if (!thread_.joinable()) return;
  stop_.store(true);
  Wake();
  thread_.join();
}

void BoardWriter::SilenceFromSignal(int64_t max_wait_ns) {
  // The thread sets silenced_ before it ends, so a board already closed is left alone.
  if (lost_.load() || silenced_.load()) return;
  silence_requested_.store(true);
  Wake();
  constexpr long kStepNs = 2'000'000;
  for (int64_t waited_ns = 0; waited_ns < max_wait_ns && !silenced_.load() && !lost_.load();
       waited_ns += kStepNs) {
    const timespec step{0, kStepNs};
    nanosleep(&step, nullptr);
  }
}

void BoardWriter::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t written = write(wake_write_.get(), &byte, 1);
}

void BoardWriter::Lose(std::string reason) {
  {
    const std::lock_guard<std::mutex> lock(reason_mutex_);
    if (lost_.load()) return;
    reason_ = std::move(reason);
    lost_.store(true);
  }
  if (options_.on_lost) options_.on_lost();
}

bool BoardWriter::WaitUntil(std::optional<int64_t> when_ns) {
  // A board already given up may go on reporting its hangup; only the wake-up counts.
  const int hangup_fd = lost_.load() ? -1 : driver_->hangup_fd();
  pollfd watch[2] = {{wake_read_.get(), POLLIN, 0}, {hangup_fd, 0, 0}};
  timespec timeout{};
  // Without a wake-up pipe (none could be made) the thread looks again now and then.
  if (!when_ns && wake_read_.get() < 0) when_ns = pacer_.NowNs() + 50'000'000;
  if (when_ns) {
    const int64_t left_ns = *when_ns - pacer_.NowNs();
    if (left_ns <= 0) return true;
    timeout = {static_cast<time_t>(left_ns / 1'000'000'000),
               static_cast<long>(left_ns % 1'000'000'000)};
  }
  const int ready = ppoll(watch, watch[1].fd >= 0 ? 2 : 1, when_ns ? &timeout : nullptr, nullptr);
  if (ready > 0 && (watch[1].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    Lose("the device went away");
    return false;
  }
  if (ready > 0 && (watch[0].revents & POLLIN)) {
    char drained[64];
    while (read(wake_read_.get(), drained, sizeof drained) > 0) {
    }
    return false;
  }
  return ready == 0;
}

bool BoardWriter::Send(std::span<const BoardWrite> writes) {
  if (writes.empty()) return true;
  const SendResult result = driver_->Send(writes);
  if (!result.ok) {
    Lose(result.lost_step ? "it lost step (" + result.reason + ")" : result.reason);
    return false;
  }
  writes_sent_.fetch_add(writes.size(), std::memory_order_relaxed);
  return true;
}

bool BoardWriter::StartBoard() {
  const int64_t settled_ns = opened_ns_ + options_.settle_ns.value_or(driver_->settle_ns());
  while (!WaitUntil(settled_ns)) {
    if (lost_.load() || stop_.load() || silence_requested_.load()) return false;
  }
  const SendResult reset = driver_->SendResetCommand();
  if (!reset.ok) {
    Lose(reset.reason);
    return false;
  }
  pacer_.SleepUntilNs(pacer_.NowNs() + driver_->reset_pause_ns());
  const std::vector<BoardWrite> image = StartImage(driver_->reaches_bank_one());
  return Send(image);
}

void BoardWriter::Run() {
  prctl(PR_SET_TIMERSLACK, kTimerSlackNs);
  bool started = StartBoard();
  while (started && !lost_.load()) {
    if (silence_requested_.load()) break;
    const size_t head = head_.load();
    if (head == tail_.load()) {
      if (stop_.load()) break;
      idle_.store(true);
      if (head == tail_.load() && !stop_.load() && !silence_requested_.load())
        WaitUntil(std::nullopt);
      idle_.store(false);
      continue;
    }
    const int64_t due_ns = ring_[head % ring_.size()].due_ns;
    if (!stop_.load() && !WaitUntil(due_ns)) continue;
    // Everything due by now (all of it when stopping), in one piece.
    const int64_t until_ns = stop_.load() ? INT64_MAX : pacer_.NowNs() + kBatchWindowNs;
    batch_.clear();
    size_t next = head;
    while (next != tail_.load() && batch_.size() < kMostWritesPerSend &&
           ring_[next % ring_.size()].due_ns <= until_ns) {
      batch_.push_back(ring_[next % ring_.size()].write);
      ++next;
    }
    head_.store(next);
    Send(batch_);
  }
  // The end: silence, unless the board has gone or never came up.
  if (started && !lost_.load()) {
    const std::vector<BoardWrite> silence = SilenceWrites();
    if (Send(silence)) driver_->Finish();
  }
  silenced_.store(true);
  // Told to silence by a signal: the program is ending; stay until Shutdown.
  while (!stop_.load()) WaitUntil(std::nullopt);
  head_.store(tail_.load());
}

}  // namespace wavelorn::platform::board
