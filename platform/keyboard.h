#pragma once
#include <cstdint>
#include <string>

namespace wavelorn::platform {

// Bits of the BIOS keyboard shift-flags byte (segment 0, offset 0x417).
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;

// What the keys the program reads next stand for.
enum class KeyMode : uint8_t {
  // Characters, as the user's keyboard layout types them: names, answers, menu keys.
  kText,
  // Places on the keyboard: the piano rows of the note keys are the same physical rows
  // on every layout, as they were on the PC.
  kNotes,
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Never waits. Empty when no key is waiting; one character for an ordinary key;
  // code 0 followed by the scan code for an extended key.
  virtual std::string ReadKey() = 0;
  // The shift-flags byte as it stands now; front-ends that see no modifier keys
  // derive it from the last key read.
  virtual uint8_t ShiftFlags() = 0;
  // Lets the thread sleep until a key may be waiting or max_wait_s has passed. Key
  // loops call it when they found no key, so an idle tracker costs no CPU. A front-end
  // also brings its display up to date here.
  virtual void WaitForKey(double max_wait_s) = 0;
  // A hint from the program's key loops. Front-ends that can only see characters (the
  // terminal) type the same in both modes, but may read a character that is also a key
  // combination (a letter with Alt's eighth bit) as the key where letters are keys.
  virtual void SetKeyMode(KeyMode /*mode*/) {}
  // Another descriptor whose input ends WaitForKey's sleep early (a MIDI keyboard's),
  // so that notes are taken as promptly as keys. A front-end that cannot watch it
  // still wakes at max_wait_s.
  virtual void AlsoWakeFor(int descriptor) { (void)descriptor; }
};

}  // namespace wavelorn::platform
