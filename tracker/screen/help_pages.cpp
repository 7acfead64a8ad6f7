// What each screen's help says. Keys are at most kHelpKeyWidth characters, their texts
// kHelpTextWidth, a note kHelpNoteWidth; the README's "Keys" section is these tables.

#include <array>

#include "tracker/screen/help.h"

namespace wavelorn::screen {
namespace {

// Each line takes one row from row 5 on: these 15 fill rows 5 to 19, the heading "Also" stands on
// row 21 and its notes on 22 and 23. The section's span takes its length from the array, so a line
// can be added without changing a count.
constexpr HelpLine kMenuKeys[] = {
    {"Up, Down", "move the highlight"},
    {"Enter", "run the highlighted entry"},
    {"F1", "sequence editor"},
    {"F2", "pattern editor"},
    {"F3", "instruments editor (the song's instruments)"},
    {"F4", "instrument library (WAVELORN.BNK)"},
    {"F5", "play the song from its start (while none plays)"},
    {"F8", "stop the song"},
    {"F9, Ctrl+L, Ctrl+R", "load a song (HSC or DFM)"},
    {"Ctrl+S", "save the song"},
    {"Ctrl+N", "new song: erase patterns or instruments"},
    {"F12", "song options: title and initial tempo"},
    {"Ctrl+Q", "quit"},
    {"+", "fast-forward: the rest of the pattern, silently"},
    {"Alt+H", "this help"},
};
constexpr HelpLine kMenuNotes[] = {
    {"", "wavelorn SONG.HSC opens that song at start, as F9 would load it."},
    {"", "The editors and the file selector have a help of their own: Alt+H there."},
};
// The spans only point at their tables, so the tables must live as long as the program, as these
// namespace constants do. The empty heading takes no row: the keys start at once.
constexpr HelpSection kMenuSections[] = {{"", kMenuKeys}, {"Also", kMenuNotes}};

// The fullest page: 26 keys here, 5 order keys and 6 effects with their two headings reach row 45,
// so two more lines fit before DrawBody drops any. Two entries already fill their width: the key
// that marks a block has 22 characters and the semitone/octave text 54. Anything longer is cut
// off.
constexpr HelpLine kPatternKeys[] = {
    {"Q2W3ER5T6Y7U", "a note in the octave shown (note field)"},
    {"I9O0P[=]Bksp\\", "a note an octave higher (note field)"},
    {"0-9, A-F", "effect digits (effect field); 00 clears it"},
    {"Shift+I", "instrument cell: the effect byte is the instrument"},
    {"Shift+P", "pause: the channel's note dies away"},
    {"Space, .", "blank the field under the cursor and move down"},
    {"/, *", "octave down, up"},
    {"+, -", "next, previous pattern"},
    {"Arrows", "move; Left and Right step through the fields"},
    {"Home, End", "first, last row"},
    {"PgUp, PgDn", "top half, bottom half of the pattern"},
    {"Ins, Del", "insert, delete a row in this channel"},
    {"Shift+Ins, Shift+Del", "the same in all nine channels (or Shift+0, Shift+.)"},
    {"), >, Ctrl/Alt+Ins", "the same, for terminals that keep Shift+Ins"},
    {"Ctrl+Z, Ctrl+Y", "undo, redo"},
    {"Shift+arrows/PgUp/PgDn", "mark a block; Alt+L: channel, again: all; Alt+U: none"},
    {"Alt+C, Alt+X, Alt+V", "copy, cut the block; paste it at the cursor"},
    {"Alt+Q/A, Alt+W/S", "block (or channel from cursor) semitone/octave up/down"},
    {"Tab", "to the order column and back"},
    {"F5, F8", "play the song from its start, stop"},
    {"F6", "play this pattern from the cursor's row, repeating"},
    {"F7", "play the song from the cursor's row"},
    {"Scroll Lock, Alt+F", "follow the playing song on screen, on or off"},
    {"F1, F3, F4, F9", "sequence editor, instruments, library, load"},
    {"Esc", "back to the main menu"},
    {"Alt+H", "this help"},
};
// A section of its own because keys change meaning after Tab: + and - set the pattern at the
// position instead of showing another pattern, and Esc goes back to the pattern instead of to the
// main menu.
constexpr HelpLine kOrderColumnKeys[] = {
    {"0-9, +, -", "the pattern at this position"},
    {"Space", "end the sequence here (---, stored as 255)"},
    {"Arrows, PgUp, PgDn", "move; Home, End: first, last position"},
    {"F7", "play the song from this position"},
    {"Tab, Esc, F2", "back to the pattern"},
};
// The codes are hexadecimal, the amounts decimal, and x is the code's low digit. So 0A is 6 up and
// 0F 1 up, while 20 is 1 up and 2F 16 up; A5 sets the carrier to (5-1)*4 = 16, B5 the modulator to
// 5*4 = 20; F5 makes a row last 0.03 + 5*0.05 = 0.28 s.
constexpr HelpLine kEffectLines[] = {
    {"01 (no note), D0", "skip to the next position's first row"},
    {"10-1F; 0A-0F, 20-2F", "this row detuned down 0-15; up 6-1, up 1-16"},
    {"30-50", "instrument 00-20 (hex) into the channel"},
    {"A0-AF, B0-BD", "carrier, modulator level (x-1)*4, x*4; 0 is loudest"},
    {"C0-CF", "carrier level x*4, heard even while fast-forwarding"},
    {"F0-FF", "tempo 0-15: 0.03 s a row, 0.05 s more per step"},
};
constexpr HelpSection kPatternSections[] = {
    {"", kPatternKeys}, {"Order column", kOrderColumnKeys}, {"Effects", kEffectLines}};

// PatternNumberFromText holds the rule for typed numbers: 12.5 gives 12, 13.5 gives 14, and 50
// gives the end marker 255.
constexpr HelpLine kSequenceKeys[] = {
    {"Up, Down", "move through the 50 positions"},
    {"Left, Right", "to the other column"},
    {"Enter", "type a pattern 0-49; any other number ends the song"},
    {"Ins, Del", "insert a position (pattern 0), delete one"},
    {"Ctrl+Z, Ctrl+Y", "undo, redo"},
    {"+", "fast-forward: the rest of the pattern, silently"},
    {"F5, F8", "play the song from its start, stop"},
    {"F2, F3, F4, F9", "pattern editor, instruments, library, load"},
    {"Esc", "back to the main menu"},
    {"Alt+H", "this help"},
};
constexpr HelpLine kSequenceNotes[] = {
    {"", "A position holding 255 ends the sequence: the song goes back to position 0."},
};
constexpr HelpSection kSequenceSections[] = {{"", kSequenceKeys}, {"Also", kSequenceNotes}};

// Twenty note keys are listed: the pattern editor's first twelve and eight of its octave above,
// without Bksp and the backslash.
constexpr HelpLine kInstrumentsKeys[] = {
    {"Arrows", "choose one of the 64 instruments"},
    {"Enter", "edit its registers"},
    {"Q2W3ER5T6Y7UI9O0P[=]", "play it (the song stops)"},
    {"/, *", "octave down, up"},
    {"Alt+L", "load it from the library"},
    {"Alt+S", "save it in the library"},
    {"Alt+R", "empty it"},
    {"Alt+I", "take a sound from an SBI, IBK, OP2, OPLI or WOPL file"},
    {"F5, F8", "play the song from its start, stop"},
    {"F1, F2, F4, F9", "sequence, pattern editor, library, load"},
    {"Esc", "back to the main menu"},
    {"Alt+H", "this help"},
};
constexpr HelpSection kInstrumentsSections[] = {{"", kInstrumentsKeys}};

// When the caller names the open instrument, that line takes row 5, row 6 stays blank and these
// keys start on row 7.
constexpr HelpLine kRegisterKeys[] = {
    {"Up, Down", "choose a parameter"},
    {"+, -", "change its value"},
    {"Q2W3ER5T6Y7UI9O0P[=]", "play the instrument (the song stops)"},
    {"/, *", "octave down, up"},
    {"Alt+R", "every value to 0"},
    {"F5, F8", "play the song from its start, stop"},
    {"Esc, Enter", "back, keeping the changes"},
    {"Alt+H", "this help"},
};
// DrawBody cuts a line and never wraps it, so the sentences are broken by hand into entries of at
// most 76 characters; a reworded one may need the entries after it broken anew.
constexpr HelpLine kRegisterNotes[] = {
    {"", "The first group of labels sets the carrier (the operator heard), the second"},
    {"", "the modulator. The pairs Level Key Scaling/Total Level, Decay/Attack Rate"},
    {"", "and Release Level/Sustain Rate come carrier first, in yellow, then the"},
    {"", "modulator in white; of the two waveform pairs the first (white) is the"},
    {"", "carrier's and the second (yellow) the modulator's."},
    {"", "AM: tremolo. Sustain ON: the note holds until the next. KSR: envelope"},
    {"", "faster up the keyboard. Multi: frequency multiple. Total Level: 0 loudest,"},
    {"", "63 quietest. Connection ON: both operators heard, OFF: FM. FeedBack: the"},
    {"", "modulator's. Signed slide: fine tune, in its high four bits."},
    {"", "\"Release Level\" sets the chip's release rate and \"Sustain Rate\" its"},
    {"", "sustain level (0 loudest). An Attack Rate of 0 never sounds."},
    {"", "Waveforms: the YM3812 sounds them only while its waveform enable bit is"},
    {"", "set, and the tracker's reset clears it, so they play as sine. A song made"},
    {"", "on an OPL3 card, where they always sound, needs wavelorn --all-waveforms"},
    {"", "(or WAVELORN_ALL_WAVEFORMS=1), and render --all-waveforms for files."},
    {"", "\"OPL3 Waveform\" sets a bit the YM3812 does not use."},
};
constexpr HelpSection kRegisterSections[] = {{"", kRegisterKeys},
                                             {"What the labels set", kRegisterNotes}};

constexpr HelpLine kLibraryKeys[] = {
    {"Up, Down", "choose an entry"},
    {"Enter", "edit its registers"},
    {"Q2W3ER5T6Y7UI9O0P[=]", "play it; letters as capitals (the song stops)"},
    {"/, *", "octave down, up"},
    {"Alt+E", "rename it"},
    {"Alt+D", "delete it"},
    {"F5, F8", "play the song from its start, stop"},
    {"F1, F2, F3, F9", "sequence, pattern editor, instruments, load"},
    {"Esc", "back to the main menu"},
    {"Alt+H", "this help"},
};
constexpr HelpLine kLibraryNotes[] = {
    {"", "Every change is written to WAVELORN.BNK in the current directory at once."},
};
constexpr HelpSection kLibrarySections[] = {{"", kLibraryKeys}, {"Also", kLibraryNotes}};

constexpr HelpLine kSelectorKeys[] = {
    {"Up, Down", "choose in the active list"},
    {"Tab", "next list: files, folders, drives"},
    {"Enter", "load the file, open the folder or drive"},
    {"F5, F8", "play the song from its start, stop"},
    {"F1, F2, F3, F4", "sequence, pattern editor, instruments, library"},
    {"Esc", "back, loading nothing"},
    {"Alt+H", "this help"},
};
constexpr HelpSection kSelectorSections[] = {{"", kSelectorKeys}};

// HelpFor uses the HelpPage value as the index, so the entries must keep the enum's order:
// kRegisterEditor is 4 and finds the fifth. A new page needs an entry at its enumerator's place
// and a higher count; with the count raised but no entry added, the code would still compile and
// the last page would be empty.
constexpr std::array<HelpContent, 7> kPages = {{
    {"Main menu", kMenuSections},
    {"Pattern editor", kPatternSections},
    {"Sequence editor", kSequenceSections},
    {"Instruments editor", kInstrumentsSections},
    {"Register editor", kRegisterSections},
    {"Instrument library", kLibrarySections},
    {"File selector", kSelectorSections},
}};

// C++ cannot list an enum's values, so code that walks the pages needs this list. A page left out
// here still opens through HelpFor but is skipped by such a walk.
constexpr std::array<HelpPage, 7> kAllPages = {
    HelpPage::kMainMenu,          HelpPage::kPatternEditor,  HelpPage::kSequenceEditor,
    HelpPage::kInstrumentsEditor, HelpPage::kRegisterEditor, HelpPage::kInstrumentLibrary,
    HelpPage::kFileSelector,
};

}  // namespace

// The reference stays valid for the whole run. The index is not checked, so the page must be one
// of the enumerators.
const HelpContent& HelpFor(HelpPage page) { return kPages[static_cast<size_t>(page)]; }
std::span<const HelpPage> AllHelpPages() { return kAllPages; }

}  // namespace wavelorn::screen
