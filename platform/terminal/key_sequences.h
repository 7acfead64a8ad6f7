#pragma once
// Turns the bytes a terminal sends into the program's keys. Every common form of each
// key is known, whatever the terminal description lists: arrows and Home/End in their
// CSI and SS3 forms, the VT220 "~" keys, function keys as xterm, the VT220, rxvt and the
// Linux console send them, and xterm's modifiers ("CSI 1;5D" is Ctrl+Left). Any other
// escape sequence is dropped whole: it never turns into Esc followed by printable keys.
// Alt sent as Esc before a key gives the PC's Alt code for that key; a letter sent with
// its eighth bit set carries its Alt form along (DecodedKey::eighth_bit_alt_letter).
//
// A lone Esc is only known to be one when nothing follows it at once; the reader feeds
// what arrived and calls Flush when the terminal has stayed quiet for a moment.
//
//   KeySequenceDecoder decoder(true);
//   decoder.Feed("\x1b[1~", keys);  // keys: Home
//   decoder.Feed("\x1b", keys);     // nothing yet: decoder.pending()
//   decoder.Flush(keys);            // keys: Home, Esc

#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "platform/terminal/key_codes.h"

namespace wavelorn::platform {

class KeySequenceDecoder {
 public:
  // `utf8`: the terminal sends UTF-8; otherwise each byte is one Latin-1 character.
  explicit KeySequenceDecoder(bool utf8) : utf8_(utf8) {}

  // A sequence the terminal description gives for a key, tried before the common forms.
  void Learn(std::string sequence, TerminalKey key, uint8_t modifiers);

  void Feed(std::string_view bytes, std::deque<DecodedKey>& keys);
  // Bytes wait that may be the start of a longer sequence.
  bool pending() const { return discarding_ || !pending_.empty(); }
  // Nothing more came: a waiting Esc is the Esc key, an unfinished sequence is dropped.
  void Flush(std::deque<DecodedKey>& keys);

 private:
  struct Named {
    TerminalKey key;
    uint8_t modifiers;
  };
  // Decodes from the start of pending_; returns the bytes used, 0 when more are needed.
  size_t DecodeNext(bool at_end, std::deque<DecodedKey>& keys);
  size_t DecodeEscape(bool at_end, std::deque<DecodedKey>& keys);
  size_t DecodeSequence(size_t start, bool alt, bool at_end, std::deque<DecodedKey>& keys);
  size_t DecodeCharacterBytes(size_t start, bool alt, bool at_end, std::deque<DecodedKey>& keys);

  bool utf8_;
  // A sequence ran on past any key's length: the rest of it, up to its final byte, is
  // dropped as it comes.
  bool discarding_ = false;
  std::string pending_;
  std::map<std::string, Named, std::less<>> learned_;
};

}  // namespace wavelorn::platform
