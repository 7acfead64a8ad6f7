// Whether each key loop reads its keys as notes (places on the keyboard) or as text (the
// characters of the user's layout), seen from the keyboard twin: the mode in force when
// each key was read.

#include <gtest/gtest.h>

#include "tests/instruments/instrument_script.h"

namespace wavelorn::platform {
// A failing comparison shows the keys and modes as they read.
void PrintTo(const HeadlessKeyboard::KeyRead& read, std::ostream* out) {
  for (const char ch : read.key) {
    if (ch >= ' ' && ch < 127) {
      *out << ch;
    } else {
      *out << '<' << static_cast<int>(static_cast<uint8_t>(ch)) << '>';
    }
  }
  *out << (!read.mode ? " unset" : *read.mode == KeyMode::kText ? " text" : " notes");
}
}  // namespace wavelorn::platform

namespace wavelorn::testing {
namespace {

using namespace platform::keys;
using platform::KeyMode;
using KeyRead = platform::HeadlessKeyboard::KeyRead;

constexpr KeyMode T = KeyMode::kText;
constexpr KeyMode N = KeyMode::kNotes;
struct Case {
  const char* name;
  std::vector<KeyRead> keys;  // typed in this order, each with the mode it must be read in
};

TEST(KeyModes, EachLoopReadsItsKeysInItsMode) {
  const std::string kAltE = Alt('E');
  const std::string kAltL = Alt('L');
  const std::string kAltS = Alt('S');
  const Case cases[] = {
      {"the pattern editor and its order column take notes",
       {{kF2, T},
        {"q", N},
        {kTab, N},
        {"1", N},
        {"+", N},
        {kEsc, N},
        {"w", N},
        {kEsc, N},
        {kDown, T}}},
      {"an editor left for the selector: it takes text",
       {{kF2, T}, {"q", N}, {kF9, N}, {kDown, T}, {kEsc, T}, {kDown, T}}},
      {"the options dialog and the new-song question take text",
       {{kF12, T},
        {"a", T},
        {kEnter, T},
        {"5", T},
        {kEnter, T},
        {Ctrl('N'), T},
        {"n", T},
        {kEsc, T},
        {kDown, T}}},
      {"the sequence editor and its field take text",
       {{kF1, T}, {kEnter, T}, {"7", T}, {kEnter, T}, {kEsc, T}, {kDown, T}}},
      {"the library takes notes, its rename field text, and notes again after it",
       {{kF4, T}, {"Q", N}, {kAltE, N}, {"x", T}, {kEnter, T}, {"Q", N}, {kEsc, N}, {kDown, T}}},
      {"the instrument editors take notes, their picker and messages text",
       {{kF3, T},
        {"q", N},
        {kEnter, N},
        {"q", N},
        {kEsc, N},
        {kAltL, N},
        {kDown, T},
        {kEnter, T},
        {"q", N},
        {kAltS, N},
        {"x", T},
        {"q", N},
        {kEsc, N},
        {kDown, T}}},
      {"the selector takes text", {{kF9, T}, {kDown, T}, {kTab, T}, {kEsc, T}, {kDown, T}}},
      {"the save field, the overwrite question and its message take text",
       {{Ctrl('S'), T}, {"a", T}, {kEnter, T}, {"y", T}, {"x", T}, {kDown, T}}},
      {"the quit question takes text", {{Ctrl('Q'), T}, {"n", T}, {kDown, T}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibrarySession s(2);
    s.dir.Write("a", {'o', 'l', 'd'});  // saving as "a" asks to overwrite it
    // A sound in the song's first instrument, for the instruments editor to save.
    s.keys().Then([&] { s.tracker.song.InstrumentTable[0] = PianoSound(); });
    for (const KeyRead& key : c.keys) Press(s, key.key);
    s.Run();
    EXPECT_EQ(s.keys().keys_read(), c.keys);
    ASSERT_FALSE(s.exit_code);
  }
}

}  // namespace
}  // namespace wavelorn::testing
