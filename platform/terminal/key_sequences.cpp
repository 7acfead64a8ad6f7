#include "platform/terminal/key_sequences.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/host_names.h"
#include "platform/keyboard.h"

namespace wavelorn::platform {
namespace {

constexpr char kEsc = '\x1b';
// Longer than any key's sequence; what runs on longer is not a key and is dropped.
constexpr size_t kLongestSequence = 32;

struct Key {
  TerminalKey key;
  uint8_t modifiers = 0;
};

// The modifier parameter of xterm's forms, less one, is a bit set: 1 Shift, 2 Alt,
// 4 Ctrl, 8 Meta (taken as Alt).
uint8_t ModifiersOfParameter(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return 0;
  uint8_t modifiers = 0;
  if (bits & 1) modifiers |= kShiftLeft;
  if (bits & (2 | 8)) modifiers |= kShiftAlt;
  if (bits & 4) modifiers |= kShiftCtrl;
  return modifiers;
}

// The VT220 numbering of "CSI n ~" (also rxvt's "$", "^" and "@" endings). 25-34 are
// F13-F20, which terminals send for Shift+F3 to Shift+F10.
std::optional<Key> NumberedKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key{TerminalKey::kHome};
    case 2:
      return Key{TerminalKey::kIns};
    case 3:
      return Key{TerminalKey::kDel};
    case 4:
    case 8:
      return Key{TerminalKey::kEnd};
    case 5:
      return Key{TerminalKey::kPgUp};
    case 6:
      return Key{TerminalKey::kPgDn};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Key{static_cast<TerminalKey>(static_cast<int>(TerminalKey::kF1) + number - 11)};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Key{static_cast<TerminalKey>(static_cast<int>(TerminalKey::kF6) + number - 17)};
    case 23:
      return Key{TerminalKey::kF11};
    case 24:
      return Key{TerminalKey::kF12};
    case 25:
      return Key{TerminalKey::kF3, kShiftLeft};
    case 26:
      return Key{TerminalKey::kF4, kShiftLeft};
    case 28:
      return Key{TerminalKey::kF5, kShiftLeft};
    case 29:
      return Key{TerminalKey::kF6, kShiftLeft};
    case 31:
      return Key{TerminalKey::kF7, kShiftLeft};
    case 32:
      return Key{TerminalKey::kF8, kShiftLeft};
    case 33:
      return Key{TerminalKey::kF9, kShiftLeft};
    case 34:
      return Key{TerminalKey::kF10, kShiftLeft};
    default:
      return std::nullopt;
  }
}

std::optional<Key> LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A':
      return Key{TerminalKey::kUp};
    case 'B':
      return Key{TerminalKey::kDown};
    case 'C':
      return Key{TerminalKey::kRight};
    case 'D':
      return Key{TerminalKey::kLeft};
    case 'H':
      return Key{TerminalKey::kHome};
    case 'F':
      return Key{TerminalKey::kEnd};
    case 'E':
    case 'G':  // the Linux console's keypad 5
      return Key{TerminalKey::kCentre};
    case 'P':
      return Key{TerminalKey::kF1};
    case 'Q':
      return Key{TerminalKey::kF2};
    case 'R':
      return Key{TerminalKey::kF3};
    case 'S':
      return Key{TerminalKey::kF4};
    default:
      return std::nullopt;
  }
}

// rxvt's arrows with a modifier: lower-case finals, Shift in CSI form, Ctrl in SS3 form.
std::optional<Key> RxvtArrow(char final_byte, bool ss3) {
  const uint8_t modifier = ss3 ? kShiftCtrl : kShiftLeft;
  switch (final_byte) {
    case 'a':
      return Key{TerminalKey::kUp, modifier};
    case 'b':
      return Key{TerminalKey::kDown, modifier};
    case 'c':
      return Key{TerminalKey::kRight, modifier};
    case 'd':
      return Key{TerminalKey::kLeft, modifier};
    default:
      return std::nullopt;
  }
}

// The numeric keypad in application mode (SS3 forms): the characters it stands for.
char32_t KeypadCharacter(char final_byte) {
  if (final_byte >= 'p' && final_byte <= 'y') return U'0' + static_cast<char32_t>(final_byte - 'p');
  switch (final_byte) {
    case 'j':
      return U'*';
    case 'k':
      return U'+';
    case 'l':
      return U',';
    case 'm':
      return U'-';
    case 'n':
      return U'.';
    case 'o':
      return U'/';
    case 'X':
      return U'=';
    case 'M':
      return U'\r';
    default:
      return 0;
  }
}

// Parameters "1;5" as numbers; empty ones as 1. Empty result for private forms ("?", ">").
std::optional<std::vector<int>> Parameters(std::string_view text) {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  if (text.find_first_of("<=>?") != std::string_view::npos) return std::nullopt;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(start, end - start);
    field = field.substr(0, field.find(':'));  // sub-parameters say nothing about keys
    numbers.push_back(field.empty() ? 1 : std::atoi(std::string(field).c_str()));
    start = end + 1;
  }
  return numbers;
}

bool IsParameterByte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediateByte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinalByte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

void KeySequenceDecoder::Learn(std::string sequence, TerminalKey key, uint8_t modifiers) {
  if (sequence.size() >= 2 && sequence[0] == kEsc)
    learned_.emplace(std::move(sequence), Named{key, modifiers});
}

void KeySequenceDecoder::Feed(std::string_view bytes, std::deque<DecodedKey>& keys) {
  pending_.append(bytes);
  while (!pending_.empty()) {
    const size_t used = DecodeNext(false, keys);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

void KeySequenceDecoder::Flush(std::deque<DecodedKey>& keys) {
  while (!pending_.empty()) {
    size_t used = DecodeNext(true, keys);
    if (used == 0) used = pending_.size();  // cannot happen at the end; never loop for ever
    pending_.erase(0, used);
  }
  discarding_ = false;  // whatever comes after a pause is new
}

size_t KeySequenceDecoder::DecodeNext(bool at_end, std::deque<DecodedKey>& keys) {
  if (discarding_) {
    const auto b = static_cast<uint8_t>(pending_[0]);
    if (IsParameterByte(b) || IsIntermediateByte(b)) return 1;
    discarding_ = false;
    if (IsFinalByte(b)) return 1;
  }
  if (pending_[0] == kEsc) return DecodeEscape(at_end, keys);
  return DecodeCharacterBytes(0, false, at_end, keys);
}

size_t KeySequenceDecoder::DecodeEscape(bool at_end, std::deque<DecodedKey>& keys) {
  const auto esc = [&] {
    if (auto key = DecodeCharacter(U'\x1b', false)) keys.push_back(std::move(*key));
  };
  if (pending_.size() == 1) {
    if (!at_end) return 0;
    esc();
    return 1;
  }
  const char second = pending_[1];
  if (second == '[' || second == 'O') return DecodeSequence(2, false, at_end, keys);
  if (second == kEsc) {
    // Esc before a whole sequence is Alt with that key (rxvt's Alt+arrows); before
    // anything else the first Esc is a key of its own.
    if (pending_.size() == 2 && !at_end) return 0;
    if (pending_.size() > 2 && (pending_[2] == '[' || pending_[2] == 'O'))
      return DecodeSequence(3, true, at_end, keys);
    esc();
    return 1;
  }
  return DecodeCharacterBytes(1, true, at_end, keys);
}

size_t KeySequenceDecoder::DecodeSequence(size_t start, bool alt, bool at_end,
                                          std::deque<DecodedKey>& keys) {
  const std::string& s = pending_;
  const char intro = s[start - 1];
  const bool ss3 = intro == 'O';
  const uint8_t alt_bit = alt ? kShiftAlt : 0;
  auto emit = [&](std::optional<Key> key, uint8_t extra) {
    if (!key) return;
    if (auto decoded = DecodeTerminalKey(key->key, key->modifiers | extra | alt_bit))
      keys.push_back(std::move(*decoded));
  };

  size_t i = start;
  if (!ss3 && i < s.size() && s[i] == '[') {
    // The Linux console's F1-F5: "CSI [ A" to "CSI [ E".
    if (i + 1 >= s.size()) return at_end ? s.size() : 0;
    const char final_byte = s[i + 1];
    if (final_byte >= 'A' && final_byte <= 'E')
      emit(Key{static_cast<TerminalKey>(static_cast<int>(TerminalKey::kF1) + final_byte - 'A')}, 0);
    return i + 2;
  }
  for (;; ++i) {
    if (i >= s.size()) {
      if (!at_end) return 0;
      // Esc and "[" or "O" and nothing else: Alt with that key.
      if (i == start) {
        if (auto key = DecodeCharacter(static_cast<char32_t>(intro), true))
          keys.push_back(std::move(*key));
      }
      return s.size();
    }
    if (i - start > kLongestSequence) {
      discarding_ = true;
      return i;
    }
    const auto b = static_cast<uint8_t>(s[i]);
    if (IsParameterByte(b)) continue;
    // rxvt ends its Shift forms with "$", which is otherwise an intermediate byte.
    if (b == '$' && !ss3) break;
    if (IsIntermediateByte(b)) continue;
    if (IsFinalByte(b)) break;
    return i;  // not a sequence after all: drop what came so far, decode this byte anew
  }

  const char final_byte = s[i];
  const size_t end = i + 1;
  const std::string whole = std::string(1, kEsc) + s.substr(start - 1, end - (start - 1));
  if (const auto found = learned_.find(whole); found != learned_.end()) {
    emit(Key{found->second.key, found->second.modifiers}, 0);
    return end;
  }
  const auto parameters = Parameters(std::string_view(s).substr(start, i - start));
  if (!parameters) return end;
  const std::vector<int>& p = *parameters;

  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    if (ss3 || p.empty()) return end;
    uint8_t extra = p.size() >= 2 ? ModifiersOfParameter(p[1]) : 0;
    if (final_byte == '^') extra |= kShiftCtrl;
    if (final_byte == '$') extra |= kShiftLeft;
    if (final_byte == '@') extra |= kShiftCtrl | kShiftLeft;
    emit(NumberedKey(p[0]), extra);
    return end;
  }
  if (final_byte == 'Z' && !ss3) {
    emit(Key{TerminalKey::kTab, kShiftLeft}, p.size() >= 2 ? ModifiersOfParameter(p[1]) : 0);
    return end;
  }
  if (const auto key = LetterKey(final_byte)) {
    // "CSI 1;5D", and the older SS3 form with the modifier alone ("SS3 5D").
    uint8_t extra = 0;
    if (p.size() >= 2) {
      extra = ModifiersOfParameter(p[1]);
    } else if (p.size() == 1 && ss3) {
      extra = ModifiersOfParameter(p[0]);
    }
    emit(key, extra);
    return end;
  }
  if (const auto key = RxvtArrow(final_byte, ss3)) {
    emit(key, 0);
    return end;
  }
  if (ss3) {
    if (const char32_t character = KeypadCharacter(final_byte)) {
      if (auto decoded = DecodeCharacter(character, alt)) keys.push_back(std::move(*decoded));
    }
  }
  return end;  // any other sequence: dropped whole
}

size_t KeySequenceDecoder::DecodeCharacterBytes(size_t start, bool alt, bool at_end,
                                                std::deque<DecodedKey>& keys) {
  const std::string& s = pending_;
  char32_t character = static_cast<uint8_t>(s[start]);
  size_t length = 1;
  if (utf8_ && character >= 0x80) {
    const Utf8Character decoded = DecodeUtf8(std::string_view(s).substr(start));
    if (decoded.length == 0) return at_end ? start + 1 : 0;  // the rest is still on its way
    if (!decoded.valid) return start + decoded.length;       // no character: dropped
    character = decoded.character;
    length = decoded.length;
  }
  if (auto key = alt ? DecodeCharacter(character, true) : DecodeCharacterOrEighthBitAlt(character)) {
    keys.push_back(std::move(*key));
  } else if (alt && start > 0 && character >= 0x80) {
    // Alt with a character the PC has no Alt code for: the character alone.
    if (auto plain = DecodeCharacter(character, false)) keys.push_back(std::move(*plain));
  }
  return start + length;
}

}  // namespace wavelorn::platform
