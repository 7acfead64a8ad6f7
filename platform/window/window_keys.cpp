#include "platform/window/window_keys.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/host_names.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace wavelorn::platform {
namespace {

using namespace std::literals;

constexpr uint8_t kScrollLockFlag = 0x10;
constexpr uint8_t kNumLockFlag = 0x20;
constexpr uint8_t kCapsLockFlag = 0x40;

// What the printable keys type on a US keyboard, plain and with Shift, from
// SDL_SCANCODE_A (4) to SDL_SCANCODE_SLASH (56). Enter, Esc, Backspace, Tab (40-43) are
// named keys and stay 0 here.
constexpr std::string_view kUsPlain =
    "abcdefghijklmnopqrstuvwxyz1234567890\0\0\0\0 -=[]\\\\;'`,./"sv;
constexpr std::string_view kUsShifted =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ!@#$%^&*()\0\0\0\0 _+{}||:\"~<>?"sv;
static_assert(kUsPlain.size() == SDL_SCANCODE_SLASH - SDL_SCANCODE_A + 1);
static_assert(kUsShifted.size() == kUsPlain.size());

struct NamedKey {
  SDL_Scancode scancode;
  TerminalKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_F1, TerminalKey::kF1},          {SDL_SCANCODE_F2, TerminalKey::kF2},
    {SDL_SCANCODE_F3, TerminalKey::kF3},          {SDL_SCANCODE_F4, TerminalKey::kF4},
    {SDL_SCANCODE_F5, TerminalKey::kF5},          {SDL_SCANCODE_F6, TerminalKey::kF6},
    {SDL_SCANCODE_F7, TerminalKey::kF7},          {SDL_SCANCODE_F8, TerminalKey::kF8},
    {SDL_SCANCODE_F9, TerminalKey::kF9},          {SDL_SCANCODE_F10, TerminalKey::kF10},
    {SDL_SCANCODE_F11, TerminalKey::kF11},        {SDL_SCANCODE_F12, TerminalKey::kF12},
    {SDL_SCANCODE_HOME, TerminalKey::kHome},      {SDL_SCANCODE_UP, TerminalKey::kUp},
    {SDL_SCANCODE_PAGEUP, TerminalKey::kPgUp},    {SDL_SCANCODE_LEFT, TerminalKey::kLeft},
    {SDL_SCANCODE_RIGHT, TerminalKey::kRight},    {SDL_SCANCODE_END, TerminalKey::kEnd},
    {SDL_SCANCODE_DOWN, TerminalKey::kDown},      {SDL_SCANCODE_PAGEDOWN, TerminalKey::kPgDn},
    {SDL_SCANCODE_INSERT, TerminalKey::kIns},     {SDL_SCANCODE_DELETE, TerminalKey::kDel},
    {SDL_SCANCODE_TAB, TerminalKey::kTab},        {SDL_SCANCODE_RETURN, TerminalKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, TerminalKey::kEnter}, {SDL_SCANCODE_BACKSPACE, TerminalKey::kBackspace},
};

struct KeypadKey {
  SDL_Scancode scancode;
  char digit;
  TerminalKey key;
};

constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_7, '7', TerminalKey::kHome},     {SDL_SCANCODE_KP_8, '8', TerminalKey::kUp},
    {SDL_SCANCODE_KP_9, '9', TerminalKey::kPgUp},     {SDL_SCANCODE_KP_4, '4', TerminalKey::kLeft},
    {SDL_SCANCODE_KP_5, '5', TerminalKey::kCentre},   {SDL_SCANCODE_KP_6, '6', TerminalKey::kRight},
    {SDL_SCANCODE_KP_1, '1', TerminalKey::kEnd},      {SDL_SCANCODE_KP_2, '2', TerminalKey::kDown},
    {SDL_SCANCODE_KP_3, '3', TerminalKey::kPgDn},     {SDL_SCANCODE_KP_0, '0', TerminalKey::kIns},
    {SDL_SCANCODE_KP_PERIOD, '.', TerminalKey::kDel},
};

constexpr uint8_t kModifierFlags = kShiftLeft | kShiftRight | kShiftCtrl | kShiftAlt;

DecodedKey Character(char character, uint8_t flags) {
  return DecodedKey{std::string(1, character), flags};
}

// Ctrl with a printable key: the control characters of the PC keyboard.
std::optional<DecodedKey> ControlCharacter(char plain, uint8_t flags) {
  if (plain >= 'a' && plain <= 'z') return Character(CtrlKey(plain), flags);
  switch (plain) {
    case '[':
    case '\\':
    case ']':
      return Character(CtrlKey(plain), flags);
    case '6':
      return Character(CtrlKey('^'), flags);
    case '-':
      return Character(CtrlKey('_'), flags);
    case '2':
      return DecodedKey{ExtendedKey(kScanCtrlAt), flags};
    default:
      return std::nullopt;
  }
}

// Whether the key types a character on a US keyboard (letters, digits, punctuation,
// space): the keys that type with the desktop's layout in text mode.
bool IsTypingKey(int sdl_scancode) {
  if (sdl_scancode == SDL_SCANCODE_NONUSHASH || sdl_scancode == SDL_SCANCODE_NONUSBACKSLASH)
    return true;
  if (sdl_scancode < SDL_SCANCODE_A || sdl_scancode > SDL_SCANCODE_SLASH) return false;
  return kUsPlain[static_cast<size_t>(sdl_scancode - SDL_SCANCODE_A)] != '\0';
}

// The characters of a text, in code page 437, with the shift flags of the press.
std::vector<DecodedKey> TextKeys(std::string_view text, uint8_t flags) {
  std::vector<DecodedKey> keys;
  while (!text.empty()) {
    const Utf8Character next = DecodeUtf8(text);
    const size_t length = std::max<size_t>(next.length, 1);
    text.remove_prefix(std::min(length, text.size()));
    if (!next.valid || next.character < U' ' || next.character == 0x7F) continue;
    if (auto key = DecodeCharacter(next.character, false)) {
      key->shift_flags = flags;
      keys.push_back(std::move(*key));
    }
  }
  return keys;
}

// One Unicode character in UTF-8, empty for none.
std::optional<char32_t> OnlyCharacter(std::string_view text) {
  const Utf8Character first = DecodeUtf8(text);
  if (!first.valid || first.length != text.size()) return std::nullopt;
  return first.character;
}

char32_t LowerLatin1(char32_t character) {
  if (character >= U'A' && character <= U'Z') return character + 32;
  if (character >= 0xC0 && character <= 0xDE && character != 0xD7) return character + 32;
  return character;
}

// The right Alt key is AltGr on most layouts and plain Alt on the US one; SDL calls both
// right Alt. It is AltGr when it made the key type something the key does not type alone.
bool IsAltGrText(const KeyPress& press) {
  if (press.text.empty()) return false;
  const std::optional<char32_t> typed = OnlyCharacter(press.text);
  return !typed || LowerLatin1(*typed) != LowerLatin1(static_cast<char32_t>(press.layout_key));
}

// A key that came while the program read notes, so the layout typed no text for it, and
// is read as text: a letter of the layout is known from its key code, with Shift and Caps
// Lock applied; of other keys SDL does not tell what the layout types, so they type as on
// a US keyboard.
std::optional<DecodedKey> LayoutLetter(const KeyPress& press, uint8_t flags) {
  const char32_t key = static_cast<char32_t>(press.layout_key);
  const bool lower =
      (key >= U'a' && key <= U'z') || key == 0xDF || (key >= 0xE0 && key <= 0xFE && key != 0xF7);
  if (!lower) return std::nullopt;
  const bool shift = (flags & (kShiftLeft | kShiftRight)) != 0;
  const bool caps = (flags & kCapsLockFlag) != 0;
  // The German sharp s has no capital in the code page.
  const char32_t typed = shift != caps && key != 0xDF ? key - 32 : key;
  auto decoded = DecodeCharacter(typed, false);
  if (decoded) decoded->shift_flags = flags;
  return decoded;
}

// Ctrl or Alt with a key that is a letter on the desktop's layout: the shortcut of that
// letter, as a terminal delivers it (Ctrl+Q on AZERTY is the key labelled Q, where US
// has A). Keys that are no Latin letter on the layout (digits, Cyrillic) stay physical.
std::optional<DecodedKey> LayoutShortcut(const KeyPress& press, bool ctrl) {
  const auto letter = static_cast<char32_t>(press.layout_key);
  if (letter < U'a' || letter > U'z') return std::nullopt;
  const uint8_t flags = BiosShiftFlags(press.modifiers);
  auto key = ctrl ? ControlCharacter(static_cast<char>(letter), flags)
                  : DecodeCharacter(letter, true);
  if (key) key->shift_flags = flags;
  return key;
}

std::vector<DecodedKey> AsList(std::optional<DecodedKey> key) {
  if (!key) return {};
  return {std::move(*key)};
}

}  // namespace

uint8_t BiosShiftFlags(uint16_t sdl_modifiers) {
  uint8_t flags = 0;
  if (sdl_modifiers & KMOD_RSHIFT) flags |= kShiftRight;
  if (sdl_modifiers & KMOD_LSHIFT) flags |= kShiftLeft;
  if (sdl_modifiers & KMOD_CTRL) flags |= kShiftCtrl;
  if (sdl_modifiers & KMOD_ALT) flags |= kShiftAlt;
  if (sdl_modifiers & KMOD_SCROLL) flags |= kScrollLockFlag;
  if (sdl_modifiers & KMOD_NUM) flags |= kNumLockFlag;
  if (sdl_modifiers & KMOD_CAPS) flags |= kCapsLockFlag;
  return flags;
}

std::vector<DecodedKey> TranslateKeyPress(const KeyPress& press, KeyMode mode) {
  if (press.scancode == SDL_SCANCODE_UNKNOWN) {
    // Text an input method finished with no key of its own.
    if (mode == KeyMode::kNotes) return {};
    return TextKeys(press.text, BiosShiftFlags(press.modifiers));
  }
  const auto physical = [&] { return AsList(TranslateKey(press.scancode, press.modifiers)); };
  if (!IsTypingKey(press.scancode)) return physical();
  const uint16_t mods = press.modifiers;
  // Shortcuts follow the layout's letters in both modes; only keys without Ctrl or Alt
  // are note keys.
  const bool ctrl = (mods & KMOD_CTRL) != 0;
  const bool alt = (mods & KMOD_LALT) != 0 ||
                   ((mods & KMOD_RALT) != 0 && !(press.text_input && IsAltGrText(press)));
  if (ctrl || alt) {
    if (auto shortcut = LayoutShortcut(press, ctrl)) return {std::move(*shortcut)};
    return physical();
  }
  if (mode == KeyMode::kNotes) return physical();
  const uint8_t flags = BiosShiftFlags(mods);
  // A press that typed nothing (a dead key waiting for its letter) gives no key.
  if (press.text_input) return TextKeys(press.text, flags);
  if (auto letter = LayoutLetter(press, flags)) return {std::move(*letter)};
  return physical();
}

bool IsFullScreenKey(int sdl_scancode, uint16_t sdl_modifiers) {
  return (sdl_scancode == SDL_SCANCODE_RETURN || sdl_scancode == SDL_SCANCODE_KP_ENTER) &&
         (sdl_modifiers & KMOD_ALT) && !(sdl_modifiers & KMOD_CTRL);
}

std::optional<DecodedKey> TranslateKey(int sdl_scancode, uint16_t sdl_modifiers) {
  const uint8_t flags = BiosShiftFlags(sdl_modifiers);
  const bool shift = flags & (kShiftLeft | kShiftRight);
  const bool ctrl = flags & kShiftCtrl;
  const bool alt = flags & kShiftAlt;
  const auto with_flags = [flags](std::optional<DecodedKey> key) {
    if (key) key->shift_flags = flags;
    return key;
  };

  for (const NamedKey& named : kNamedKeys)
    if (named.scancode == sdl_scancode)
      return with_flags(DecodeTerminalKey(named.key, flags & kModifierFlags));

  for (const KeypadKey& pad : kKeypadKeys) {
    if (pad.scancode != sdl_scancode) continue;
    const bool digits = ((flags & kNumLockFlag) != 0) != shift;
    if (digits && !ctrl && !alt) return Character(pad.digit, flags);
    // Shift has turned the digit into the arrow key; the code is the unshifted one.
    return with_flags(DecodeTerminalKey(pad.key, flags & (kShiftCtrl | kShiftAlt)));
  }

  switch (sdl_scancode) {
    case SDL_SCANCODE_ESCAPE:
      return Character(kEscKey, flags);
    case SDL_SCANCODE_KP_DIVIDE:
      return Character('/', flags);
    case SDL_SCANCODE_KP_MULTIPLY:
      return Character('*', flags);
    case SDL_SCANCODE_KP_MINUS:
      return Character('-', flags);
    case SDL_SCANCODE_KP_PLUS:
      return Character('+', flags);
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
      // The extra key of 102-key keyboards, beside Enter or left Shift: the PC's
      // backslash key.
      sdl_scancode = SDL_SCANCODE_BACKSLASH;
      break;
    default:
      break;
  }
  if (sdl_scancode < SDL_SCANCODE_A || sdl_scancode > SDL_SCANCODE_SLASH) return std::nullopt;
  const size_t index = static_cast<size_t>(sdl_scancode - SDL_SCANCODE_A);
  const char plain = kUsPlain[index];
  if (plain == '\0') return std::nullopt;
  // Ctrl wins over Alt, and Alt over Shift, as on the PC.
  if (ctrl) return ControlCharacter(plain, flags);
  if (alt) return with_flags(DecodeCharacter(static_cast<char32_t>(plain), true));
  const bool letter = plain >= 'a' && plain <= 'z';
  // Caps Lock shifts letters only, and Shift undoes it.
  const bool shifted = letter ? shift != ((flags & kCapsLockFlag) != 0) : shift;
  return Character(shifted ? kUsShifted[index] : plain, flags);
}

}  // namespace wavelorn::platform
