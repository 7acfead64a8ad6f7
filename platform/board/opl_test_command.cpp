/*
 * Checks the arguments, opens the named board and plays eight notes on it, printing the tone and
 * note writes as they go. PlayScale drives the sequence, and Test sits between it and the driver
 * to count writes and keep the reason for a failure. Ctrl-C only sets a flag that the pauses and
 * the note loop look at, so an interrupted run still reaches the silencing writes. The signal
 * handlers stay in place until the driver has finished, then the previous ones return.
 */
#include "platform/board/opl_test_command.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/board/board_driver.h"
#include "platform/board/open_board.h"

namespace wavelorn::platform::board {
namespace {

// Set by Ctrl-C: the scale stops and the board is silenced before the command ends.
volatile sig_atomic_t g_interrupted = 0;
// Storing to a sig_atomic_t is about all a signal handler may do; printing and board writes stay
// in the main flow.
void OnInterrupt(int) { g_interrupted = 1; }

constexpr int64_t kNoteNs = 300'000'000;
constexpr int kScaleBlock = 4;
// F-numbers of C D E F G A B within a block, then C of the next.
constexpr std::array<int, 8> kScaleFNumbers = {363, 408, 458, 485, 544, 611, 686, 363};

// A plain sustained two-operator tone on channel 0.
constexpr std::array<BoardWrite, 12> kTone = {{
    {0x01, 0x20},  // waveform selects on
    {0x20, 0x21}, {0x23, 0x21},  // sustained, multiple 1
    {0x40, 0x1A}, {0x43, 0x00},  // modulator soft, carrier loud
    {0x60, 0xF4}, {0x63, 0xF4},  // fast attack
    {0x80, 0x26}, {0x83, 0x26},  // sustain high, medium release
    {0xE0, 0x00}, {0xE3, 0x00},  // sine
    {0xC0, 0x06},                // feedback 3, FM
}};

std::string Register(const BoardWrite& write) {
  char text[24];
  std::snprintf(text, sizeof text, "reg %03X = %02X", write.address, write.value);
  return text;
}

// Sleeps, cut short by Ctrl-C; false if it was.
bool Pause(int64_t ns) {
  // 2,500,000,000 ns becomes 2 s and 500,000,000 ns, as tv_nsec must stay below one second.
  timespec left{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  // nanosleep() puts the unslept time back in `left`, so a signal other than the two handled here
  // merely resumes the rest of the pause.
  while (!g_interrupted && nanosleep(&left, &left) != 0) {
  }
  return !g_interrupted;
}

// Holds references only, so the driver and stream must outlive it. A batch counts toward sent()
// whole or not at all, and failure() has meaning only after a call returned false.
class Test {
 public:
  Test(BoardDriver& driver, std::ostream& out) : driver_(driver), out_(out) {}

  // Sends and prints; false, with the reason in failure(), once the board is lost.
  bool Write(const BoardWrite& write) {
    // Printed before the send, so if the board is lost the last line shows the write that failed.
    out_ << "  " << Register(write) << "   sent " << driver_.Describe(write) << '\n';
    return Quiet(std::span(&write, 1));
  }
  bool Quiet(std::span<const BoardWrite> writes) {
    const SendResult result = driver_.Send(writes);
    if (!result.ok) failure_ = result.reason;
    sent_ += result.ok ? writes.size() : 0;
    return result.ok;
  }
  bool Fail(std::string reason) {
    failure_ = std::move(reason);
    return false;
  }
  const std::string& failure() const { return failure_; }
  size_t sent() const { return sent_; }

 private:
  BoardDriver& driver_;
  std::ostream& out_;
  std::string failure_;
  size_t sent_ = 0;
};

// Returns false only when the board is lost, with the reason left in `test`. An interrupt returns
// true, because the board still answers and the caller must silence it.
bool PlayScale(BoardDriver& driver, Test& test, std::ostream& out) {
  if (driver.settle_ns() > 0) {
    out << "Waiting " << static_cast<double>(driver.settle_ns()) / 1e9
        << " s: an Arduino restarts when its port opens.\n";
    if (!Pause(driver.settle_ns())) return true;
  }
  if (!driver.reset_description().empty()) {
    out << "Sending the " << driver.reset_description() << ", then waiting "
        << driver.reset_pause_ns() / 1'000'000 << " ms.\n";
    // Goes to the driver directly, so the reset command is not in the count of register writes.
    const SendResult reset = driver.SendResetCommand();
    if (!reset.ok) return test.Fail(reset.reason);
    if (!Pause(driver.reset_pause_ns())) return true;
  }
  // Has to come before the tone, whose registers it would otherwise wipe.
  const std::vector<BoardWrite> image = StartImage(driver.reaches_bank_one());
  out << "Clearing the chip: " << image.size() << " writes (every register 0, levels 3F).\n";
  if (!test.Quiet(image)) return false;
  out << "The tone, on channel 0:\n";
  for (const BoardWrite& write : kTone)
    if (!test.Write(write)) return false;
  out << "The scale, C-4 to C-5, " << kNoteNs / 1'000'000 << " ms a note:\n";
  for (size_t note = 0; note < kScaleFNumbers.size() && !g_interrupted; ++note) {
    const int fnumber = kScaleFNumbers[note];
    // The eighth note repeats the first F-number one block up, 5 instead of 4, which doubles its
    // frequency.
    const int block = kScaleBlock + (note + 1 == kScaleFNumbers.size() ? 1 : 0);
    // Key-on is bit 5, the block bits 2 to 4, the F-number's top two bits 0 and 1. The first note,
    // 363 or 0x16B, sends 6B to A0 and 0x20 | 0x10 | 0x01 = 31 to B0.
    const uint8_t key_on = static_cast<uint8_t>(0x20 | (block << 2) | (fnumber >> 8));
    // The low byte goes first so that the key-on starts the note with its F-number complete.
    if (!test.Write({0xA0, static_cast<uint8_t>(fnumber & 0xFF)})) return false;
    if (!test.Write({0xB0, key_on})) return false;
    // The result is ignored on purpose: an interrupted note still gets its key-off below before
    // the loop ends.
    Pause(kNoteNs);
    // Clears key-on alone, 31 to 11, so the note keeps its pitch while it is released.
    if (!test.Write({0xB0, static_cast<uint8_t>(key_on & 0x1F)})) return false;
  }
  return true;
}

}  // namespace

int OplTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  constexpr const char* kUsage =
      "usage: wavelorn opl-test DEVICE\n"
      "  plays a scale on the board DEVICE (serial:PATH, serial-3byte:PATH, lpt:PATH or\n"
      "  retrowave:PATH) and prints every write it sends\n";
  // Asked for, the usage is the answer; given wrongly, it goes with the refusal.
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    out << kUsage;
    return 0;
  }
  // A leading dash marks an unknown option; an empty argument goes on to ParseBoardDevice.
  if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-')) {
    err << kUsage;
    return 2;
  }
  const auto parsed = ParseBoardDevice(args[0]);
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    err << "wavelorn: " << *reason << '\n';
    return 2;
  }
  const BoardDevice& device = std::get<BoardDevice>(parsed);
  if (device.protocol == BoardProtocol::kEmulator) {
    err << "wavelorn: opl-test plays on a board; name one, as in serial:/dev/ttyACM0\n";
    return 2;
  }
  auto opened = OpenBoard(device);
  if (const auto* reason = std::get_if<std::string>(&opened)) {
    err << "wavelorn: " << *reason << '\n';
    return 1;
  }
  auto driver = std::move(std::get<std::unique_ptr<BoardDriver>>(opened));
  out << "Opened " << DescribeBoardDevice(device) << ".\n";

  // Cleared for each run, or an earlier interrupt in the same process would stop this one at once.
  g_interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction previous_int {}, previous_term {};
  sigaction(SIGINT, &action, &previous_int);
  sigaction(SIGTERM, &action, &previous_term);

  Test test(*driver, out);
  const bool played = PlayScale(*driver, test, out);
  out << "Silencing the chip.\n";
  const std::vector<BoardWrite> silence = SilenceWrites();
  // Skipped once the board is lost, which also keeps the first failure's reason for the message
  // below.
  const bool silenced = played && test.Quiet(silence);
  driver->Finish();
  sigaction(SIGINT, &previous_int, nullptr);
  sigaction(SIGTERM, &previous_term, nullptr);

  if (!played || !silenced) {
    err << "wavelorn: the board on " << DescribeBoardDevice(device)
        << " was lost: " << test.failure() << '\n';
    return 1;
  }
  out << test.sent() << " register writes sent.";
  if (g_interrupted) {
    out << " Interrupted.\n";
    // 128 plus SIGINT's number, 2, as shells report it; a SIGTERM ends with the same code here.
    return 130;
  }
  out << " Eight rising notes mean the board, its wiring and the protocol are right.\n";
  return 0;
}

}  // namespace wavelorn::platform::board
