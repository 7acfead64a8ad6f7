#include "platform/board/board_session.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace wavelorn::platform::board {
namespace {

constexpr std::array<int, 4> kEndSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
// Long enough for the silence to leave at 115200 baud and drain.
constexpr int64_t kSilenceWaitNs = 700'000'000;

// The one mutable global of the board: a signal handler has no other way to find it.
struct SignalHook {
  // Atomic: the handler may run on any thread, the sound device's among them.
  std::atomic<BoardWriter*> writer = nullptr;
  std::array<struct sigaction, kEndSignals.size()> previous{};
  std::array<bool, kEndSignals.size()> installed{};
};
SignalHook g_hook;
static_assert(std::atomic<BoardWriter*>::is_always_lock_free, "read in a signal handler");

void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (BoardWriter* writer = g_hook.writer.load()) writer->SilenceFromSignal(kSilenceWaitNs);
  struct sigaction before {};
  for (size_t i = 0; i < kEndSignals.size(); ++i)
    if (kEndSignals[i] == signal_number) before = g_hook.previous[i];
  sigaction(signal_number, &before, nullptr);
  // The handlers before ours (the recovery's, the terminal's) end the program as they
  // would have; with none, the default action does.
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler == SIG_DFL) {
    raise(signal_number);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  }
  errno = saved_errno;
}

void Unhook() {
  g_hook.writer = nullptr;
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    if (g_hook.installed[i]) sigaction(kEndSignals[i], &g_hook.previous[i], nullptr);
    g_hook.installed[i] = false;
  }
}

void Hook(BoardWriter& writer) {
  Unhook();
  g_hook.writer = &writer;
  struct sigaction action {};
  action.sa_sigaction = OnEndSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kEndSignals) sigaddset(&action.sa_mask, signal_number);
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    struct sigaction current {};
    sigaction(kEndSignals[i], nullptr, &current);
    const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    g_hook.installed[i] =
        !ignored && sigaction(kEndSignals[i], &action, &g_hook.previous[i]) == 0;
  }
}

}  // namespace

BoardSession::BoardSession(std::unique_ptr<BoardDriver> driver, const BoardDevice& device,
                           audio::LiveSound& sound, bool monitor)
    : device_name_(DescribeBoardDevice(device)),
      writer_(std::move(driver), device_name_,
              {.on_lost = [&sound] { sound.SetChipHeard(true); }, .settle_ns = std::nullopt}),
      port_(sound.port(), [&sound] { return sound.last_write_delay_s(); }, writer_,
            sound.startup_warning().has_value()) {
  sound.SetChipHeard(monitor);
  // The writer's thread runs already: a board lost before the line above made the
  // emulator heard, and that must stand.
  if (writer_.lost()) sound.SetChipHeard(true);
  Hook(writer_);
  hooked_ = true;
}

BoardSession::~BoardSession() { Shutdown(); }

void BoardSession::Shutdown() {
  writer_.Shutdown();
  if (hooked_) Unhook();
  hooked_ = false;
}

std::optional<std::string> BoardSession::FarewellNote() const {
  if (!writer_.lost()) return std::nullopt;
  return "wavelorn: the OPL board on " + device_name_ + " was lost (" + writer_.loss_reason() +
         "); the emulator played on from there";
}

}  // namespace wavelorn::platform::board
