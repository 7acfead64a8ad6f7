#pragma once
// The help pop-up of every screen (Alt+H): the screen's keys a line each, and what else
// a musician must know there. Alt+H is bound by no screen, so the pop-up shows only when
// asked for. The same pages make the README's "Keys" section (a test holds them equal).

#include <span>
#include <string>
#include <string_view>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::screen {

enum class HelpPage {
  kMainMenu,
  kPatternEditor,
  kSequenceEditor,
  kInstrumentsEditor,
  kRegisterEditor,
  kInstrumentLibrary,
  kFileSelector,
};

// A key and what it does; a line without a key is a note of its own.
struct HelpLine {
  std::string_view key;
  std::string_view text;
};
struct HelpSection {
  std::string_view heading;  // empty: the page's keys, under the page's title
  std::span<const HelpLine> lines;
};
struct HelpContent {
  std::string_view title;
  std::span<const HelpSection> sections;
};

const HelpContent& HelpFor(HelpPage page);
std::span<const HelpPage> AllHelpPages();

// Widest key and text the pop-up shows on one line.
inline constexpr size_t kHelpKeyWidth = 22;
inline constexpr size_t kHelpTextWidth = 54;
inline constexpr size_t kHelpNoteWidth = 76;

bool IsHelpKey(const std::string& key);
// Shows the page over the screen until Esc or Alt+H, taking no other key, while the song
// plays on; then puts back every cell and the cursor as they were. `open_thing`, when
// given, is a first line saying what the screen has open (the register editor's
// instrument).
void ShowHelp(Tracker& tracker, HelpPage page, std::string_view open_thing = {});

}  // namespace wavelorn::screen
