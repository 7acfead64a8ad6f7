// The terminal front-end's sleep ends for MIDI input as it ends for a key, so notes are
// taken at once, and a device that went away does not keep waking it.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/terminal/terminal_front_end.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {
namespace {

double SecondsToWait(TerminalFrontEnd& front_end, double max_wait_s) {
  const auto start = std::chrono::steady_clock::now();
  front_end.WaitForKey(max_wait_s);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(MidiWake, InputOnTheMidiDescriptorEndsTheTerminalsSleep) {
  setenv("LC_ALL", "C.UTF-8", 1);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 50;
  ioctl(slave, TIOCSWINSZ, &size);
  TextScreen screen;
  TerminalOptions options;
  options.input_fd = slave;
  options.output_fd = slave;
  options.term = "xterm-256color";
  options.restore_on_signals = false;
  std::string error;
  auto front_end = TerminalFrontEnd::Open(screen, error, options);
  ASSERT_TRUE(front_end) << error;

  int midi[2];
  ASSERT_EQ(pipe(midi), 0);
  front_end->AlsoWakeFor(midi[0]);
  ASSERT_EQ(write(midi[1], "\x90\x3c\x64", 3), 3);  // a note-on waiting
  EXPECT_LT(SecondsToWait(*front_end, 30), 10) << "woke for the waiting note";

  char drained[3];
  ASSERT_EQ(read(midi[0], drained, 3), 3);
  close(midi[1]);  // the device goes away: its descriptor reports the end once
  SecondsToWait(*front_end, 30);
  EXPECT_GE(SecondsToWait(*front_end, 0.2), 0.15) << "sleeps again instead of spinning";

  front_end.reset();
  close(midi[0]);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace wavelorn::platform
