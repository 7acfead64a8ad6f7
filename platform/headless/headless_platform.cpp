/*
 * Test code queues keys, waits and checks in one script, and the program under test consumes it
 * through ReadKey and WaitForKey. Waiting on a scripted pause is what advances the shared clock,
 * whose time also stamps the recorded OPL writes, so a session runs without real delays. The
 * remaining methods read the text screen back for assertions.
 */
#include "platform/headless/headless_platform.h"

#include <cmath>
#include <utility>

#include "platform/cp437.h"

namespace wavelorn::platform {

double HeadlessClock::TimeOfDaySeconds() { return QuantiseToTicks(now_s_); }

void HeadlessClock::Advance(double seconds) {
  // The remainder carries past midnight: 86399.5 plus 1 second gives 0.5.
  now_s_ = std::fmod(now_s_ + seconds, kSecondsPerDay);
}

void HeadlessKeyboard::Type(const std::string& characters) {
  for (char ch : characters) script_.push_back(Item{std::string(1, ch), 0, 0, {}});
}

void HeadlessKeyboard::Key(const std::string& key, uint8_t shift) {
  script_.push_back(Item{key, shift, 0, {}});
}

void HeadlessKeyboard::Wait(double seconds) { script_.push_back(Item{"", 0, seconds, {}}); }

void HeadlessKeyboard::Then(std::function<void()> check) {
  script_.push_back(Item{"", 0, 0, std::move(check)});
}

void HeadlessKeyboard::RunChecks() {
  while (!script_.empty() && script_.front().check) {
    // The item leaves the queue before its check runs, so a check may itself use the keyboard or
    // add to the script without being run twice.
    auto check = std::move(script_.front().check);
    script_.pop_front();
    check();
  }
}

std::string HeadlessKeyboard::ReadKey() {
  RunChecks();
  // A pending wait reads as no key and stays in front until WaitForKey has used it up; keys behind
  // it cannot overtake it.
  if (script_.empty() || script_.front().key.empty()) return {};
  Item item = script_.front();
  script_.pop_front();
  shift_flags_ = item.shift;
  keys_read_.push_back(KeyRead{item.key, mode_});
  return item.key;
}

void HeadlessKeyboard::WaitForKey(double max_wait_s) {
  RunChecks();
  if (script_.empty()) throw ScriptEnded();
  Item& item = script_.front();
  if (!item.key.empty()) return;
  // A long pause is spent over several calls: 0.1 s with a limit of 0.04 takes steps of 0.04, 0.04
  // and 0.02. A negative limit counts as 0, so the clock never runs backwards here.
  const double step_s = std::min(std::max(max_wait_s, 0.0), item.wait_s);
  clock_.Advance(step_s);
  item.wait_s -= step_s;
  // The tolerance drops a sliver left by rounding, which would otherwise cost the program an extra
  // waiting round.
  if (item.wait_s <= 1e-12) script_.pop_front();
}

void RecordingOplPort::WriteRegister(uint8_t reg, uint8_t value) {
  writes.push_back(OplWrite{reg, value, clock_.PreciseTimeOfDaySeconds()});
}

namespace keys {
std::string Extended(uint8_t scan_code) { return ExtendedKey(scan_code); }
std::string Ctrl(char letter) { return std::string(1, CtrlKey(letter)); }
std::string Alt(char letter) { return ExtendedKey(AltLetterScan(letter)); }
// The header's extern declarations give these constants external linkage; const alone would keep
// them local to this file.
const std::string kF1 = Extended(kScanF1), kF2 = Extended(kScanF2), kF3 = Extended(kScanF3),
                  kF4 = Extended(kScanF4), kF5 = Extended(kScanF5), kF6 = Extended(kScanF6),
                  kF7 = Extended(kScanF7), kF8 = Extended(kScanF8),
                  kF9 = Extended(kScanF9), kF12 = Extended(kScanF12);
const std::string kHome = Extended(kScanHome), kUp = Extended(kScanUp), kPgUp = Extended(kScanPgUp),
                  kLeft = Extended(kScanLeft), kRight = Extended(kScanRight),
                  kEnd = Extended(kScanEnd), kDown = Extended(kScanDown),
                  kPgDn = Extended(kScanPgDn), kIns = Extended(kScanIns), kDel = Extended(kScanDel);
}  // namespace keys

HeadlessPlatform::HeadlessPlatform() {
  // These pointers lead to this object's own members, so a copy's platform would still drive the
  // original's devices.
  platform.screen = &screen;
  platform.display = &display;
  platform.keyboard = &keyboard;
  platform.clock = &clock;
  platform.opl = &opl;
}

std::string HeadlessPlatform::RowText(int row) const { return TextAt(row, 1, kScreenColumns); }

std::string HeadlessPlatform::TextAt(int row, int column, int count) const {
  std::string text;
  // Columns count from 1, and a count running past the right edge yields a shorter text.
  for (int c = column; c < column + count && c <= kScreenColumns; ++c)
    text += static_cast<char>(screen.At(row, c).character);
  return text;
}

int HeadlessPlatform::ForegroundAt(int row, int column) const {
  return screen.At(row, column).attribute & 15;
}

int HeadlessPlatform::BackgroundAt(int row, int column) const {
  // Bit 7 is blink, so three bits remain for the background: 0x9E is foreground 14 on background
  // 1, blinking.
  return (screen.At(row, column).attribute >> 4) & 7;
}

bool HeadlessPlatform::BlinkAt(int row, int column) const {
  return (screen.At(row, column).attribute & 0x80) != 0;
}

std::string HeadlessPlatform::Dump(int first_row, int last_row) const {
  std::string out;
  for (int row = first_row; row <= last_row; ++row) {
    // One-digit rows get a leading space so that the left borders line up.
    out += (row < 10 ? " " : "") + std::to_string(row) + "|";
    for (int c = 1; c <= kScreenColumns; ++c) out += Cp437ToUtf8(screen.At(row, c).character);
    out += "|\n";
  }
  return out;
}

}  // namespace wavelorn::platform
