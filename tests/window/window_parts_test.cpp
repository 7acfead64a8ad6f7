// The window's parts that need no display: the console font, the PC keys made from SDL's
// scan codes, the VGA's blink timing and the frame drawn from the text screen.

#include <SDL_keyboard.h>
#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/window/text_frame.h"
#include "platform/window/vga_font.h"
#include "platform/window/window_keys.h"
#include "tests/window/reference_picture.h"

namespace wavelorn::platform {
namespace {

// Both fonts are loaded on the first call, whichever is asked for, and kept for the whole run. A
// font that fails to load is reported in the test that made that call; an empty font then stands
// in, so the later tests run on without dereferencing a missing value. Any row count but 50 gets
// the 25-row font.
const TextFont& Font(int rows) {
  static const TextFont font_50 = [] {
    std::string error;
    auto font = LoadTextFont(50, error);
    EXPECT_TRUE(font) << error;
    return font.value_or(TextFont{});
  }();
  static const TextFont font_25 = [] {
    std::string error;
    auto font = LoadTextFont(25, error);
    EXPECT_TRUE(font) << error;
    return font.value_or(TextFont{});
  }();
  return rows == 50 ? font_50 : font_25;
}

// Returns all 16 bytes whatever the font's height; an 8-line font has its shape in the first 8.
// The code is used as an index unchecked, so it has to be a character number from 0 to 255.
std::array<uint8_t, 16> Glyph(const TextFont& font, int code) { return font.glyphs[code]; }

TEST(WindowFont, EveryCharacterHasAGlyphOfItsOwn) {
  // The VGA's 256 glyphs differ from one another but for the three blanks.
  for (int rows : {50, 25}) {
    const TextFont& font = Font(rows);
    ASSERT_EQ(font.height, rows == 50 ? 8 : 16);
    std::set<std::array<uint8_t, 16>> seen;
    for (int code = 0; code < 256; ++code) {
      const auto glyph = Glyph(font, code);
      // Looks at all 16 bytes, so in the 8-line font the bytes after a blank's eighth line have to
      // be zero as well.
      const bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t b) { return b == 0; });
      const bool should_be_blank = code == 0 || code == 32 || code == 255;
      EXPECT_EQ(blank, should_be_blank) << "rows " << rows << ", character " << code;
      // The blanks stay out of the set, since the second one would count as a repeated shape. For
      // the others, insert reports false when an earlier character has the same 16 bytes.
      if (!should_be_blank) {
        EXPECT_TRUE(seen.insert(glyph).second) << "rows " << rows << ", " << code;
      }
    }
  }
}

// Each byte is one line from the top, with bit 7 at the left: the second line of 'A', 0x6C, is
// 01101100, the two strokes below its tip.
TEST(WindowFont, GlyphsAreTheVgaShapes) {
  const TextFont& font = Font(50);
  struct Case {
    int code;
    std::array<uint8_t, 8> lines;
  };
  const Case cases[] = {
      {'A', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {196, {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // single line
      {205, {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}},  // double line
      {186, {0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},  // double vertical
      {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
      {250, {0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00}},  // the small dot
      // Sigma, which the 8-line fonts draw as a box corner, from the 16-line font.
      {228, {0xFE, 0xC6, 0x62, 0x30, 0x18, 0x30, 0x62, 0xC6}},
  };
  for (const Case& c : cases) {
    const auto glyph = Glyph(font, c.code);
    // The length comes from the 8 expected lines, so the other 8 bytes of the glyph are not
    // compared.
    EXPECT_TRUE(std::equal(c.lines.begin(), c.lines.end(), glyph.begin()))
        << "character " << c.code;
  }
}

// The third argument replaces the directory the fonts are read from. The error has to hold the
// full path, which also shows that 50 rows ask for the 8-line file.
TEST(WindowFont, MissingFontSaysWhichFile) {
  std::string error;
  EXPECT_FALSE(LoadTextFont(50, error, "/nonexistent/fonts"));
  EXPECT_NE(error.find("/nonexistent/fonts/Uni2-VGA8.psf.gz"), std::string::npos) << error;
}

TEST(WindowFont, ReadsPsf2FontsAndTheirUnicodeTable) {
  // Two glyphs of 8 lines; glyph 1 stands for U+2592 (UTF-8 E2 96 92) and for "B".
  std::string bytes = {'\x72', '\xB5', '\x4A', '\x86'};
  // Appends a number with its lowest byte first, as the format stores it: 32 becomes 20 00 00 00.
  const auto le32 = [&bytes](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // After the 4 magic bytes come version 0, header size 32, flags 1 (a Unicode table follows), 2
  // glyphs, 8 bytes per glyph, height 8 and width 8. The magic and these seven numbers make up the
  // 32 bytes; a field added here changes the header size too.
  le32(0), le32(32), le32(1), le32(2), le32(8), le32(8), le32(8);
  // The zero bytes are made by count, because a literal appended as a C string would end at its
  // first zero.
  bytes += std::string(8, '\x00') + std::string(8, '\x55');
  // FF ends each glyph's list of characters. The literal is split before "B" because B is a hex
  // digit and would otherwise be read as part of the escape \x92.
  bytes +=
      "A\xFF\xE2\x96\x92"
      "B\xFF";
  const std::string path = ::testing::TempDir() + "/two-glyphs.psf";
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before it is read back.
  std::ofstream(path, std::ios::binary) << bytes;
  std::string error;
  const auto font = ReadPsfFont(path, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyph_height, 8);
  // The result is an optional index, so glyph 0 is a found glyph and differs from the empty result
  // for 'C' below.
  EXPECT_EQ(font->GlyphFor(U'A'), 0);
  EXPECT_EQ(font->GlyphFor(U'\u2592'), 1);
  EXPECT_EQ(font->GlyphFor(U'B'), 1);
  EXPECT_FALSE(font->GlyphFor(U'C'));
  std::filesystem::remove(path);
}

std::string Ext(int scan) { return platform::ExtendedKey(static_cast<uint8_t>(scan)); }

TEST(WindowKeys, PhysicalKeysTypeAsOnAUsPcKeyboard) {
  struct Case {
    SDL_Scancode scancode;
    uint16_t modifiers;
    std::string code;
    uint8_t flags;
  };
  const uint16_t shift = KMOD_LSHIFT;
  // Control codes are the letter's place in the alphabet: Q is the 17th, so Ctrl+Q is 0x11, and
  // Ctrl wins when Alt is held too. Caps Lock and Shift cancel out on letters, and Caps Lock
  // leaves digits alone. The flags report the lock keys as well, 0x40 for Caps Lock and 0x20 for
  // Num Lock; left and right Shift have flags of their own, while both Ctrl keys share one.
  const Case cases[] = {
      // The piano rows, whatever the layout turns them into.
      {SDL_SCANCODE_Q, 0, "q", 0},
      {SDL_SCANCODE_2, 0, "2", 0},
      {SDL_SCANCODE_LEFTBRACKET, 0, "[", 0},
      {SDL_SCANCODE_EQUALS, 0, "=", 0},
      {SDL_SCANCODE_BACKSLASH, 0, "\\", 0},
      {SDL_SCANCODE_NONUSBACKSLASH, 0, "\\", 0},
      {SDL_SCANCODE_BACKSPACE, 0, "\b", 0},
      // Shift and Caps Lock as the BIOS applies them, with the real flags.
      {SDL_SCANCODE_I, shift, "I", kShiftLeft},
      {SDL_SCANCODE_P, KMOD_RSHIFT, "P", kShiftRight},
      {SDL_SCANCODE_Q, KMOD_CAPS, "Q", 0x40},
      {SDL_SCANCODE_Q, KMOD_CAPS | shift, "q", 0x40 | kShiftLeft},
      {SDL_SCANCODE_0, shift, ")", kShiftLeft},
      {SDL_SCANCODE_2, KMOD_CAPS, "2", 0x40},
      {SDL_SCANCODE_8, shift, "*", kShiftLeft},
      // Ctrl and Alt.
      {SDL_SCANCODE_Q, KMOD_LCTRL, "\x11", kShiftCtrl},
      {SDL_SCANCODE_S, KMOD_RCTRL, "\x13", kShiftCtrl},
      {SDL_SCANCODE_L, KMOD_LCTRL, "\x0C", kShiftCtrl},
      {SDL_SCANCODE_E, KMOD_LALT, Ext(18), kShiftAlt},
      {SDL_SCANCODE_L, KMOD_RALT, Ext(38), kShiftAlt},
      {SDL_SCANCODE_1, KMOD_LALT, Ext(120), kShiftAlt},
      {SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LALT, "\x11", kShiftCtrl | kShiftAlt},
      // Extended keys.
      {SDL_SCANCODE_F1, 0, Ext(59), 0},
      {SDL_SCANCODE_F11, 0, Ext(133), 0},
      {SDL_SCANCODE_F12, 0, Ext(134), 0},
      {SDL_SCANCODE_F2, shift, Ext(85), kShiftLeft},
      {SDL_SCANCODE_INSERT, shift, Ext(82), kShiftLeft},
      {SDL_SCANCODE_LEFT, KMOD_LCTRL, Ext(115), kShiftCtrl},
      {SDL_SCANCODE_ESCAPE, 0, "\x1b", 0},
      {SDL_SCANCODE_RETURN, 0, "\r", 0},
      {SDL_SCANCODE_KP_ENTER, 0, "\r", 0},
      {SDL_SCANCODE_TAB, 0, "\t", 0},
      // The keypad: digits with Num Lock, arrows without; Shift swaps them.
      {SDL_SCANCODE_KP_0, KMOD_NUM, "0", 0x20},
      {SDL_SCANCODE_KP_0, 0, Ext(82), 0},
      {SDL_SCANCODE_KP_0, shift, "0", kShiftLeft},
      {SDL_SCANCODE_KP_PERIOD, shift, ".", kShiftLeft},
      {SDL_SCANCODE_KP_PERIOD, KMOD_NUM | shift, Ext(83), 0x20 | kShiftLeft},
      {SDL_SCANCODE_KP_8, 0, Ext(72), 0},
      {SDL_SCANCODE_KP_MULTIPLY, 0, "*", 0},
      {SDL_SCANCODE_KP_DIVIDE, 0, "/", 0},
      {SDL_SCANCODE_KP_PLUS, 0, "+", 0},
  };
  for (const Case& c : cases) {
    const auto key = TranslateKey(c.scancode, c.modifiers);
    // Stops the test here, because the lines below dereference the key.
    ASSERT_TRUE(key) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(key->code, c.code) << SDL_GetScancodeName(c.scancode) << " mod " << c.modifiers;
    EXPECT_EQ(key->shift_flags, c.flags) << SDL_GetScancodeName(c.scancode);
  }
  // Modifier and lock keys pressed by themselves give no key at all.
  for (SDL_Scancode none : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LGUI, SDL_SCANCODE_CAPSLOCK})
    EXPECT_FALSE(TranslateKey(none, 0)) << SDL_GetScancodeName(none);
}

// Presses as SDL reports them on a French AZERTY layout, read in either mode.
TEST(WindowKeys, TextFollowsTheLayoutWhileNotesStayPhysical) {
  // The press as KeyPress has it, with its text as a literal: a table of KeyPress
  // itself, a std::string in each row, makes GCC 12 at -O3 warn of an uninitialised
  // string in the table's clean-up code.
  struct Press {
    int scancode;
    uint16_t modifiers;
    int32_t layout_key;
    const char* text;
    bool text_input;
    KeyPress ToKeyPress() const { return {scancode, modifiers, layout_key, text, text_input}; }
  };
  struct Case {
    const char* what;
    Press press;
    KeyMode mode;
    std::vector<DecodedKey> keys;
  };
  constexpr KeyMode kText = KeyMode::kText;
  constexpr KeyMode kNotes = KeyMode::kNotes;
  const uint8_t caps = 0x40;
  const Case cases[] = {
      {"the key where US has Q", {SDL_SCANCODE_Q, 0, 'a', "a", true}, kText, {{"a", 0}}},
      {"Shift+&", {SDL_SCANCODE_1, KMOD_LSHIFT, '1', "1", true}, kText, {{"1", kShiftLeft}}},
      {"e-acute", {SDL_SCANCODE_2, 0, '2', "\u00e9", true}, kText, {{"\x82", 0}}},
      {"Caps Lock e-acute",
       {SDL_SCANCODE_2, KMOD_CAPS, '2', "\u00c9", true},
       kText,
       {{"\x90", caps}}},
      {"a dead circumflex", {SDL_SCANCODE_LEFTBRACKET, 0, SDLK_UNKNOWN, "", true}, kText, {}},
      {"the letter after it", {SDL_SCANCODE_E, 0, 'e', "\u00ea", true}, kText, {{"\x88", 0}}},
      {"AltGr+a-grave", {SDL_SCANCODE_0, KMOD_RALT, '0', "@", true}, kText, {{"@", kShiftAlt}}},
      {"AltGr+8", {SDL_SCANCODE_8, KMOD_RALT, '8', "\\", true}, kText, {{"\\", kShiftAlt}}},
      {"AltGr+e, the euro sign", {SDL_SCANCODE_E, KMOD_RALT, 'e', "\u20ac", true}, kText, {}},
      {"right Alt on a US layout",
       {SDL_SCANCODE_L, KMOD_RALT, 'l', "l", true},
       kText,
       {{Ext(38), kShiftAlt}}},
      // Regression: Ctrl and Alt with a letter followed the physical key, unlike the
      // terminal: on AZERTY the key labelled Q did nothing and undo sat on W's.
      {"Alt follows the layout's letter",
       {SDL_SCANCODE_Q, KMOD_LALT, 'a', "a", true},
       kText,
       {{Ext(30), kShiftAlt}}},
      {"Ctrl follows the layout's letter",
       {SDL_SCANCODE_A, KMOD_LCTRL, 'q', "", true},
       kText,
       {{"\x11", kShiftCtrl}}},
      {"Ctrl+Z on the key labelled Z, in note mode too",
       {SDL_SCANCODE_W, KMOD_LCTRL, 'z', "", false},
       kNotes,
       {{"\x1A", kShiftCtrl}}},
      {"Alt+Shift+L where the layout has L",
       {SDL_SCANCODE_L, KMOD_LALT | KMOD_LSHIFT, 'l', "", false},
       kNotes,
       {{Ext(38), kShiftAlt | kShiftLeft}}},
      {"Ctrl with a key that is no Latin letter there stays physical",
       {SDL_SCANCODE_Q, KMOD_LCTRL, 0x439, "", false},
       kNotes,
       {{"\x11", kShiftCtrl}}},
      {"Alt with a digit stays physical",
       {SDL_SCANCODE_1, KMOD_LALT, '&', "", false},
       kText,
       {{Ext(120), kShiftAlt}}},
      {"F12", {SDL_SCANCODE_F12, 0, SDLK_F12, "", true}, kText, {{Ext(134), 0}}},
      {"Enter", {SDL_SCANCODE_RETURN, 0, SDLK_RETURN, "", true}, kText, {{"\r", 0}}},
      {"a keypad digit, once",
       {SDL_SCANCODE_KP_1, KMOD_NUM, SDLK_KP_1, "1", true},
       kText,
       {{"1", 0x20}}},
      {"an input method's text",
       {SDL_SCANCODE_UNKNOWN, 0, 0, "\u00e0\u00fc", true},
       kText,
       {{"\x85", 0}, {"\x81", 0}}},
      // Pressed while the program read notes, read as text: no text came with it.
      {"a letter of the layout",
       {SDL_SCANCODE_Q, KMOD_LSHIFT, 'a', "", false},
       kText,
       {{"A", kShiftLeft}}},
      {"u-grave", {SDL_SCANCODE_APOSTROPHE, 0, 0xF9, "", false}, kText, {{"\x97", 0}}},
      {"a key whose text is unknown", {SDL_SCANCODE_1, 0, '1', "", false}, kText, {{"1", 0}}},
      // Notes: the US positions whatever the layout typed.
      {"the note key at Q", {SDL_SCANCODE_Q, 0, 'a', "a", true}, kNotes, {{"q", 0}}},
      {"the note key at 2", {SDL_SCANCODE_2, 0, '2', "\u00e9", true}, kNotes, {{"2", 0}}},
      {"the dead key at [",
       {SDL_SCANCODE_LEFTBRACKET, 0, SDLK_UNKNOWN, "", true},
       kNotes,
       {{"[", 0}}},
      {"AltGr+0 as Alt+0",
       {SDL_SCANCODE_0, KMOD_RALT, '0', "@", true},
       kNotes,
       {{Ext(129), kShiftAlt}}},
      {"no input method's text", {SDL_SCANCODE_UNKNOWN, 0, 0, "\u00e0", true}, kNotes, {}},
      {"Shift alone", {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, SDLK_LSHIFT, "", true}, kText, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateKeyPress(c.press.ToKeyPress(), c.mode), c.keys) << c.what;
}

// Either Enter key works with either Alt; without Alt, Enter stays an ordinary key.
TEST(WindowKeys, AltEnterIsTheFullScreenKey) {
  EXPECT_TRUE(IsFullScreenKey(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_TRUE(IsFullScreenKey(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(IsFullScreenKey(SDL_SCANCODE_RETURN, 0));
  EXPECT_FALSE(IsFullScreenKey(SDL_SCANCODE_F11, 0));  // F11 belongs to the program
}

TEST(WindowBlink, FollowsTheVgaFrameCounter) {
  // Frame counts are turned into seconds, the unit the blink functions take.
  const double frame_s = 1 / kVgaFrameRate_hz;
  struct Case {
    double frames;
    bool characters, cursor;
  };
  // The cursor changes every 8 frames and the characters every 16, so the pattern repeats after
  // 32. Apart from 0, the samples lie half a frame from a boundary, where rounding in the division
  // cannot move them into the neighbouring phase.
  const Case cases[] = {{0, true, true},     {7.5, true, true},    {8.5, true, false},
                        {16.5, false, true}, {24.5, false, false}, {32.5, true, true}};
  for (const Case& c : cases) {
    const BlinkPhase phase = BlinkPhaseAt(c.frames * frame_s);
    EXPECT_EQ(phase.characters_shown, c.characters) << c.frames;
    EXPECT_EQ(phase.cursor_shown, c.cursor) << c.frames;
  }
  EXPECT_NEAR(SecondsToNextBlinkChange(0), 8 * frame_s, 1e-9);
  // At frame 10.5 the next change is at frame 16, which is 5.5 frames away.
  EXPECT_NEAR(SecondsToNextBlinkChange(10.5 * frame_s), 5.5 * frame_s, 1e-9);
}

// A screen with everything the frame shows: all 256 characters in all colours, a
// redefined palette entry, blinking cells and a cursor of a chosen shape.
TextScreen BusyScreen(int rows) {
  TextScreen screen;
  screen.SetMode(rows);
  // The character code doubles as the attribute, so codes from 128 up blink. They fill page 0 from
  // row 2, column 1 to row 5, column 16: code 255 lands at 255 / 80 + 2 = 5 and 255 % 80 + 1 = 16.
  for (int code = 0; code < 256; ++code) {
    screen.At(0, code / 80 + 2, code % 80 + 1) =
        Cell{static_cast<uint8_t>(code), static_cast<uint8_t>(code)};
  }
  screen.SetColours(28, 4);  // blinking light red
  screen.SetCursor(rows, 10);
  screen.Print("|Blink|");
  // The index is written once and the three values after it are red, green and blue, each of 6
  // bits; the order matters.
  screen.WriteDacIndex(1);
  for (int v : {35, 20, 20}) screen.WriteDacData(static_cast<uint8_t>(v));
  // Comes after the printing, which needed the cursor at a place of its own.
  screen.SetCursor(rows - 1, 79);
  screen.SetCursorShape(0, 6);
  return screen;
}

TEST(WindowFrame, MatchesTheReferencePictureInEveryPhase) {
  for (int rows : {50, 25}) {
    const TextScreen screen = BusyScreen(rows);
    for (bool characters : {true, false}) {
      for (bool cursor : {true, false}) {
        std::vector<uint32_t> frame;
        DrawTextFrame(screen, Font(rows), {characters, cursor}, frame);
        // Inside wavelorn, testing:: means wavelorn::testing; GoogleTest's own namespace has to be
        // written ::testing.
        const auto expected = testing::ReferencePicture(screen, Font(rows), {characters, cursor});
        // The loop below indexes both pictures with one counter, so unequal sizes must end the
        // test first.
        ASSERT_EQ(frame.size(), expected.size());
        size_t differing = 0;
        // Counting gives one message instead of up to 256,000. The mask drops the frame's top
        // byte, which the reference leaves at zero.
        for (size_t i = 0; i < frame.size(); ++i)
          if ((frame[i] & 0xFFFFFF) != expected[i]) ++differing;
        EXPECT_EQ(differing, 0u) << rows << " rows, blink " << characters << " cursor " << cursor;
      }
    }
  }
}

TEST(WindowFrame, UpdatingTheChangedCellsGivesTheWholeFrame) {
  // Each step changes the screen or the phase; drawing only what changed must leave the
  // same pixels as drawing the whole frame anew.
  struct Step {
    const char* what;
    std::function<void(TextScreen&)> change;
    BlinkPhase phase;
  };
  const Step steps[] = {
      {"nothing", [](TextScreen&) {}, {true, true}},
      {"cursor blinks off", [](TextScreen&) {}, {true, false}},
      {"characters blink off", [](TextScreen&) {}, {false, false}},
      {"a cell changes",
       [](TextScreen& s) {
         s.At(0, 3, 3) = Cell{'x', 0x1E};
       },
       {false, false}},
      {"cursor moves, shown", [](TextScreen& s) { s.SetCursor(10, 40); }, {false, true}},
      {"cursor shape", [](TextScreen& s) { s.SetCursorShape(5, 6); }, {true, true}},
      {"cursor hidden", [](TextScreen& s) { s.SetCursorVisible(false); }, {true, true}},
      {"palette",
       [](TextScreen& s) {
         s.WriteDacIndex(2);
         for (int v : {10, 10, 20}) s.WriteDacData(static_cast<uint8_t>(v));
       },
       {true, true}},
      {"page copied in", [](TextScreen& s) { s.CopyPage(1, 0); }, {true, true}},
  };
  TextScreen screen = BusyScreen(50);
  FrameContents before = CaptureFrame(screen, 8);
  BlinkPhase before_phase{true, true};
  std::vector<uint32_t> updated;
  DrawTextFrame(before, Font(50), before_phase, updated);
  for (const Step& step : steps) {
    step.change(screen);
    const FrameContents now = CaptureFrame(screen, 8);
    const FrameRect drawn = UpdateTextFrame(before, before_phase, now, step.phase, Font(50), updated);
    std::vector<uint32_t> whole;
    DrawTextFrame(screen, Font(50), step.phase, whole);
    EXPECT_TRUE(updated == whole) << step.what;
    // The window sends only what was drawn: for the cursor's blink, its one cell
    // (row 49, column 79).
    if (std::string(step.what) == "cursor blinks off") {
      EXPECT_EQ(drawn, (FrameRect{78 * 8, 48 * 8, 78 * 8 + 7, 48 * 8 + 7}));
    }
    if (std::string(step.what) == "nothing") {
      EXPECT_TRUE(drawn.empty());
    }
    before = now;
    before_phase = step.phase;
  }
}

TEST(WindowFrame, CursorShapesThatShowNothing) {
  TextScreen screen;
  screen.SetMode(50);
  // The shape set up by the mode is visible, which makes the refusals below the effect of each
  // change.
  EXPECT_TRUE(CursorDrawn(screen, 8));
  screen.SetCursorShape(7, 2);  // start below the end: the VGA draws no cursor
  EXPECT_FALSE(CursorDrawn(screen, 8));
  screen.SetCursorShape(9, 10);  // below the cell
  EXPECT_FALSE(CursorDrawn(screen, 8));
  // A full-height shape would be drawn, so hiding the cursor is the only reason left for the
  // answer to be false.
  screen.SetCursorShape(0, 7);
  screen.SetCursorVisible(false);
  EXPECT_FALSE(CursorDrawn(screen, 8));
}

}  // namespace
}  // namespace wavelorn::platform
