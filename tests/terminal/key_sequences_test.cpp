#include "platform/terminal/key_sequences.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "platform/keyboard.h"

namespace wavelorn::platform {

// So that a failing case shows the keys it got.
void PrintTo(const DecodedKey& key, std::ostream* out) {
  for (char c : key.code) *out << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
  *out << "flags " << static_cast<int>(key.shift_flags);
  if (key.eighth_bit_alt_letter != 0)
    *out << " or Alt+" << static_cast<char>(key.eighth_bit_alt_letter);
}

namespace {

using keys::Extended;
constexpr uint8_t kShift = kShiftLeft;
constexpr uint8_t kCtrl = kShiftCtrl;
constexpr uint8_t kAlt = kShiftAlt;

std::string Printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 33 && byte < 127 ? std::string(1, c) : "\\" + std::to_string(byte);
    text += ' ';
  }
  return text;
}

std::vector<DecodedKey> Decode(const std::vector<std::string>& pieces, bool utf8 = true) {
  KeySequenceDecoder decoder(utf8);
  std::deque<DecodedKey> keys;
  for (const std::string& piece : pieces) decoder.Feed(piece, keys);
  decoder.Flush(keys);
  return {keys.begin(), keys.end()};
}

struct Case {
  std::string sent;
  std::vector<DecodedKey> keys;
};

TEST(KeySequences, EveryCommonFormOfEachKeyIsKnown) {
  const Case cases[] = {
      // Home and End in all their forms (tmux and screen send the VT220 ones).
      {"\x1b[1~", {{keys::kHome, 0}}},
      {"\x1b[4~", {{keys::kEnd, 0}}},
      {"\x1b[7~", {{keys::kHome, 0}}},
      {"\x1b[8~", {{keys::kEnd, 0}}},
      {"\x1b[H", {{keys::kHome, 0}}},
      {"\x1b[F", {{keys::kEnd, 0}}},
      {"\x1bOH", {{keys::kHome, 0}}},
      {"\x1bOF", {{keys::kEnd, 0}}},
      // Arrows in CSI and SS3 form, with xterm's modifiers and rxvt's.
      {"\x1b[A", {{keys::kUp, 0}}},
      {"\x1bOB", {{keys::kDown, 0}}},
      {"\x1b[1;5D", {{Extended(115), kCtrl}}},
      {"\x1b[1;5C", {{Extended(116), kCtrl}}},
      {"\x1b[1;2A", {{keys::kUp, kShift}}},
      {"\x1b[1;3B", {{Extended(160), kAlt}}},
      {"\x1bOd", {{Extended(115), kCtrl}}},
      {"\x1b[a", {{keys::kUp, kShift}}},
      {"\x1b[5~", {{keys::kPgUp, 0}}},
      {"\x1b[6;5~", {{Extended(118), kCtrl}}},
      {"\x1b[2~", {{keys::kIns, 0}}},
      {"\x1b[3~", {{keys::kDel, 0}}},
      {"\x1b[2$", {{keys::kIns, kShift}}},
      {"\x1b[E", {{Extended(76), 0}}},
      {"\x1b[Z", {{Extended(15), kShift}}},
      // Function keys as xterm, the VT220 and rxvt, and the Linux console send them.
      {"\x1bOP", {{keys::kF1, 0}}},
      {"\x1bOS", {{Extended(62), 0}}},
      {"\x1b[11~", {{keys::kF1, 0}}},
      {"\x1b[[A", {{keys::kF1, 0}}},
      {"\x1b[[E", {{keys::kF5, 0}}},
      {"\x1b[15~", {{keys::kF5, 0}}},
      {"\x1b[20~", {{Extended(67), 0}}},
      {"\x1b[24~", {{keys::kF12, 0}}},
      {"\x1b[1;2P", {{Extended(84), kShift}}},
      {"\x1bO5P", {{Extended(94), kCtrl}}},
      {"\x1b[15;5~", {{Extended(98), kCtrl}}},
      {"\x1b[11^", {{Extended(94), kCtrl}}},
      {"\x1b[25~", {{Extended(86), kShift}}},
      // The keypad in application mode types its characters.
      {"\x1bOk", {{"+", kShift}}},
      {"\x1bOm", {{"-", 0}}},
      {"\x1bOM", {{keys::kEnter, 0}}},
      // Alt as Esc before a key.
      {"\x1bl", {{Extended(38), kAlt}}},
      {"\x1b\x1b[A", {{Extended(152), kAlt}}},
      {"\x1b[", {{Extended(26), kAlt}}},
      // Characters, UTF-8 included, and control keys.
      {"a\xC3\xA9\r\x7f\t",
       {{"a", 0}, {"\x82", 0, U'i'}, {keys::kEnter, 0}, {keys::kBackspace, 0}, {keys::kTab, 0}}},
      // Keypad-transmit mode (what "smkx" turns on): arrows and Home/End in SS3 form,
      // the editing keys in VT220 form, the keypad's Enter and digits in SS3 form.
      {"\x1bOA\x1bOD", {{keys::kUp, 0}, {keys::kLeft, 0}}},
      {"\x1bOH\x1bOF", {{keys::kHome, 0}, {keys::kEnd, 0}}},
      {"\x1b[2~\x1b[3~\x1b[3;2~", {{keys::kIns, 0}, {keys::kDel, 0}, {keys::kDel, kShift}}},
      {"\x1b[2;5~\x1b[2;3~", {{Extended(146), kCtrl}, {Extended(162), kAlt}}},
      {"\x1bOp\x1bOn\x1bOM", {{"0", 0}, {".", 0}, {keys::kEnter, 0}}},
      // Alt with the eighth bit set (xterm without its Esc mode, and tmux or screen
      // inside it): the accented letter, which also carries its Alt form.
      {"\xC3\xAC", {{"\x8D", 0, U'l'}}},  // Alt+L as U+00EC
      {"\xC3\xB3", {{"\xA2", 0, U's'}}},  // Alt+S as U+00F3
      {"\xC3\x8C", {{"", 0, U'L'}}},       // Alt+Shift+L as U+00CC, not in code page 437
      {"\xC3\xB8", {{"", 0, U'x'}}},       // Alt+X as U+00F8, not in code page 437
      {"\xC3\xB7", {{"\xF6", 0, U'w'}}},   // Alt+W as U+00F7, the division sign
      {"\xC3\xBC\xC2\xB1", {{"\x81", 0}, {"\xF1", 0}}},  // not letters: | and 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.sent}), c.keys) << Printable(c.sent);
  }
}

TEST(KeySequences, OtherSequencesAreDroppedWholeNeverTurningIntoEscAndText) {
  // Regression: an unknown sequence closed the pattern editor (Esc) and wrote a note for
  // its "[" in the order column.
  const Case cases[] = {
      {"\x1b[99~x", {{"x", 0}}},
      {"\x1b[200~hi\x1b[201~", {{"h", 0}, {"i", 0}}},  // a bracketed paste's markers
      {"\x1b[?1;2c", {}},                              // a terminal's answer
      {"\x1b[I\x1b[O", {}},                            // focus in and out
      {"\x1b[27;5;9~", {}},                            // xterm's other-key form
      {"\x1b[1;5", {}},                                // cut off
      {"\x1bO", {{Extended(24), kAlt | kShift}}},      // Alt-O, not Esc and "O"
      {"\x1b[12\x1b[A", {{keys::kUp, 0}}},             // broken off by the next sequence
      {"\x1b\xC3\xA9", {{"\x82", 0}}},                 // Alt with a key that has no Alt code
      {"\x1b;", {{Extended(39), kAlt}}},
      {"\x1b[" + std::string(100, '1') + ";5~x", {{"x", 0}}},  // longer than any key's
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.sent}), c.keys) << Printable(c.sent);
  }
}

TEST(KeySequences, ALoneEscWaitsOnlyForWhatArrivesWithIt) {
  KeySequenceDecoder decoder(true);
  std::deque<DecodedKey> keys;
  decoder.Feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.Flush(keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code, keys::kEsc);
  EXPECT_FALSE(decoder.pending());

  // Two presses that arrive together are two Escs.
  EXPECT_EQ(Decode({"\x1b\x1b"}), (std::vector<DecodedKey>{{keys::kEsc, 0}, {keys::kEsc, 0}}));
  // A sequence or a character split between two reads is still one key.
  EXPECT_EQ(Decode({"\x1b[", "1~"}), (std::vector<DecodedKey>{{keys::kHome, 0}}));
  EXPECT_EQ(Decode({"\x1b", "OP"}), (std::vector<DecodedKey>{{keys::kF1, 0}}));
  EXPECT_EQ(Decode({"\xC3", "\xA9"}), (std::vector<DecodedKey>{{"\x82", 0, U'i'}}));
}

TEST(KeySequences, BytesThatAreNoCharacterAreDroppedAndLatinOneTerminalsWork) {
  EXPECT_EQ(Decode({"latin1_\xE9.x"}), (std::vector<DecodedKey>{{"l", 0},
                                                                {"a", 0},
                                                                {"t", 0},
                                                                {"i", 0},
                                                                {"n", 0},
                                                                {"1", 0},
                                                                {"_", kShift},
                                                                {".", 0},
                                                                {"x", 0}}));
  EXPECT_EQ(Decode({"\xE9"}, false), (std::vector<DecodedKey>{{"\x82", 0, U'i'}}));
}

TEST(KeySequences, TheTerminalDescriptionsOwnSequencesComeFirst) {
  KeySequenceDecoder decoder(true);
  decoder.Learn("\x1b[25~", TerminalKey::kF1, kShiftLeft);
  std::deque<DecodedKey> keys;
  decoder.Feed("\x1b[25~", keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (DecodedKey{Extended(84), kShift}));
}

}  // namespace
}  // namespace wavelorn::platform
