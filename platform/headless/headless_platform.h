#pragma once
// The headless platform: every device as a test twin. Keys come from a script, the
// clock moves only when the script waits, the OPL port records its writes with their
// time, and page 0 can be read back as text.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/platform.h"

namespace wavelorn::platform {

// Thrown when the program waits for a key after the script has run out: the session
// under test is over. Not a std::exception, so the program's failure trap lets it pass.
struct ScriptEnded {};

struct OplWrite {
  uint8_t reg = 0;
  uint8_t value = 0;
  double time_s = 0;  // precise time of day of the write
  bool operator==(const OplWrite& other) const { return reg == other.reg && value == other.value; }
};

class HeadlessClock : public Clock {
 public:
  double TimeOfDaySeconds() override;
  double PreciseTimeOfDaySeconds() override { return now_s_; }
  void Set(double seconds) { now_s_ = seconds; }
  // Moves on, wrapping at midnight as the PC's time of day does.
  void Advance(double seconds);

 private:
  double now_s_ = 10 * 3600.0;
};

class HeadlessKeyboard : public Keyboard {
 public:
  explicit HeadlessKeyboard(HeadlessClock& clock) : clock_(clock) {}
  // Script items, consumed in order.
  void Type(const std::string& characters);             // one key per character
  void Key(const std::string& key, uint8_t shift = 0);  // one key, e.g. an extended one
  void Wait(double seconds);                            // time passes with no key
  // Runs `check` when the program reaches this point of the script, the next time it
  // looks for a key: how a test looks at the screen in the middle of a session.
  void Then(std::function<void()> check);
  bool script_empty() const { return script_.empty(); }

  std::string ReadKey() override;
  uint8_t ShiftFlags() override { return shift_flags_; }
  void WaitForKey(double max_wait_s) override;
  void SetKeyMode(KeyMode mode) override { mode_ = mode; }

  // The mode the program last set: empty until it sets one.
  std::optional<KeyMode> mode() const { return mode_; }
  // Every key the program has read, with the mode it was in when it read it.
  struct KeyRead {
    std::string key;
    std::optional<KeyMode> mode;
    bool operator==(const KeyRead&) const = default;
  };
  const std::vector<KeyRead>& keys_read() const { return keys_read_; }

 private:
  struct Item {
    std::string key;
    uint8_t shift = 0;
    double wait_s = 0;  // a wait when key is empty
    std::function<void()> check;
  };
  void RunChecks();
  HeadlessClock& clock_;
  std::deque<Item> script_;
  uint8_t shift_flags_ = 0;
  std::optional<KeyMode> mode_;
  std::vector<KeyRead> keys_read_;
};

class RecordingOplPort : public OplPort {
 public:
  explicit RecordingOplPort(Clock& clock) : clock_(clock) {}
  void WriteRegister(uint8_t reg, uint8_t value) override;
  uint8_t ReadStatus() override { return 0; }
  std::vector<OplWrite> writes;

 private:
  Clock& clock_;
};

class HeadlessDisplay : public Display {
 public:
  bool OffersTextMode(int rows) override { return rows == 25 || offers_50_rows; }
  void Present() override { ++present_count; }
  bool offers_50_rows = true;
  int present_count = 0;
};

// Standard keys as the keyboard delivers them.
namespace keys {
std::string Extended(uint8_t scan_code);
inline const std::string kEnter(1, kEnterKey);
inline const std::string kEsc(1, kEscKey);
inline const std::string kBackspace(1, kBackspaceKey);
inline const std::string kTab(1, kTabKey);
std::string Ctrl(char letter);
std::string Alt(char letter);  // Alt with a letter key
extern const std::string kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF12;
extern const std::string kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel;
}  // namespace keys

struct HeadlessPlatform {
  HeadlessPlatform();
  HeadlessClock clock;
  HeadlessKeyboard keyboard{clock};
  RecordingOplPort opl{clock};
  HeadlessDisplay display;
  TextScreen screen;
  Platform platform;

  // Row text of page 0 as code page 437 bytes.
  std::string RowText(int row) const;
  // Characters from (row, column), count of them.
  std::string TextAt(int row, int column, int count) const;
  int ForegroundAt(int row, int column) const;  // 0-15; blink separate
  int BackgroundAt(int row, int column) const;
  bool BlinkAt(int row, int column) const;
  // Rows first..last as they look, box characters turned into their Unicode forms,
  // each row prefixed with its number: what a failing test prints.
  std::string Dump(int first_row, int last_row) const;
};

}  // namespace wavelorn::platform
