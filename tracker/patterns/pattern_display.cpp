/*
 * Draws the changing parts of the pattern editor from the song and the editor's scroll positions:
 * cells, row numbers, scroll marks and the order column. A full redraw goes line by line and calls
 * the cell drawing for each channel, which picks colours by the note byte and leaves the effect
 * byte to a table of styles. Drawing has side effects: a cell may use up a waiting key, and the
 * order column rewrites entries in the song.
 */
#include "tracker/patterns/pattern_display.h"

#include <array>
#include <span>
#include <string>

#include "song/effects.h"
#include "tracker/patterns/blocks.h"
#include "tracker/screen/keyboard.h"
#include "tracker/screen/right_aligned.h"
#include "tracker/screen/screen.h"
#include "tracker/screen/services.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {
namespace {

using screen::Print;
using screen::SetColours;

constexpr int kCellBackground = 2;

// Glyph codes of the PC text-mode character set (code page 437), not ASCII; the arrows and the
// music note lie in the control code range.
constexpr char kBar = '\xB3';
constexpr char kArrowUp = '\x18';
constexpr char kArrowDown = '\x19';
constexpr char kArrowRight = '\x1A';
constexpr char kMusicNote = '\x0E';
constexpr char kMiddleDot = '\xFA';

// How the effect area of a cell shows an effect byte: a mark in one colour, then the
// two hexadecimal digits in another.
struct EffectStyle {
  song::EffectRange range;
  char mark;
  int mark_colour;
  int digits_colour;
};
// Used when no table entry matches: no mark, and the digits in colour 7. Tempo bytes under a note
// end up here.
constexpr EffectStyle kPlainEffect = {{0, 255}, ' ', 7, 7};

// Each skip effect is a single value, written as a range that starts and ends on it so it fits the
// style tables.
constexpr song::EffectRange kSkips[] = {
    {song::kSkipWithoutNoteEffect, song::kSkipWithoutNoteEffect},
    {song::kSkipEffect, song::kSkipEffect}};
// The three volume effects (carrier, modulator, instrument) and the first two alone.
constexpr song::EffectRange kAllVolumes = {song::kCarrierVolumeEffects.first,
                                           song::kInstrumentVolumeEffects.last};
// Like kAllVolumes, this runs from the start of one range to the end of another, so it is right
// only while the volume ranges follow each other without gaps in the order carrier, modulator,
// instrument.
constexpr song::EffectRange kOperatorVolumes = {song::kCarrierVolumeEffects.first,
                                                song::kModulatorVolumeEffects.last};

// Under a note, instrument volumes read as volumes (magenta) and tempo bytes as
// nothing special.
constexpr std::array<EffectStyle, 6> kEffectsWithNote = {{
    {song::kInstrumentEffects, kMusicNote, 10, 10},
    {song::kSlideUpEffects, kArrowUp, 14, 15},
    {song::kSlideDownEffects, kArrowDown, 14, 15},
    {kAllVolumes, ' ', 13, 13},
    {kSkips[0], kArrowRight, 15, 15},
    {kSkips[1], kArrowRight, 15, 15},
}};
// Without a note, only carrier and modulator volumes are magenta, and tempo bytes
// stand out in yellow.
constexpr std::array<EffectStyle, 7> kEffectsWithoutNote = {{
    {song::kSlideUpEffects, kArrowUp, 14, 15},
    {song::kSlideDownEffects, kArrowDown, 14, 15},
    {kOperatorVolumes, ' ', 13, 13},
    {song::kTempoEffects, ' ', 14, 14},
    {song::kInstrumentEffects, kMusicNote, 10, 10},
    {kSkips[0], kArrowRight, 15, 15},
    {kSkips[1], kArrowRight, 15, 15},
}};

void PrintIn(Tracker& tracker, int foreground, int background, std::string_view text) {
  SetColours(tracker, foreground, background);
  Print(tracker, text);
}

// The three effect columns; the cursor stands on the first of them.
void DrawEffect(Tracker& tracker, int effect, int background,
                std::span<const EffectStyle> styles) {
  // A blank stands in for the mark, so an empty effect fills the same three columns as a shown
  // one.
  if (effect == song::kNoEffect) {
    PrintIn(tracker, 7, background, std::string(" ") + kMiddleDot + kMiddleDot);
    return;
  }
  EffectStyle style = kPlainEffect;
  // The first match wins, so the order of a table decides wherever its ranges overlap.
  for (const EffectStyle& candidate : styles) {
    if (candidate.range.Contains(effect)) {
      style = candidate;
      break;
    }
  }
  PrintIn(tracker, style.mark_colour, background, std::string(1, style.mark));
  PrintIn(tracker, style.digits_colour, background, screen::HexByteText(effect));
}

}  // namespace

// A cell is six columns wide, three for the note and three for the effect, with one column between
// cells: channel 0 starts at column 9, channel 8 at 65. Each branch must fill all six, or
// characters of the cell drawn there before would remain.
void DrawCell(Tracker& tracker, int channel, int line, KeysWhileDrawing keys) {
  // Reading takes the key out of the queue, and it lands in LastKey without being acted on.
  if (keys == KeysWhileDrawing::kDropped)
    tracker.keys.LastKey = screen::UpperCase(screen::ReadKeyNoWait(tracker));
  platform::TextScreen& vga = tracker.screen();
  const PatternEditorState& editor = tracker.pattern_editor;
  const int row = kFirstPatternRow + line;
  const int column = 7 * channel + 9;
  vga.SetCursorVisible(false);
  vga.SetCursor(row, column);

  const song::Pattern& pattern = tracker.song.Patterns[editor.CurrentPattern];
  const int pattern_row = editor.PatternScroll + line;
  const int offset = song::CellOffset(pattern_row, channel);
  const int note = pattern[offset];
  const int effect = pattern[offset + 1];
  const int background =
      IsMarked(editor, pattern_row, channel) ? kMarkBackground : kCellBackground;

  if (note >= song::kLowestNote && note <= song::kHighestNote) {
    // Names are three characters each and notes count from 1, so note 13 reads from offset 36.
    PrintIn(tracker, 7, background,
            std::string_view(tracker.texts.NoteNameTable).substr(3 * (note - 1), 3));
    vga.SetCursor(row, column + 3);
    DrawEffect(tracker, effect, background, kEffectsWithNote);
    return;
  }
  switch (note) {
    case song::kNoNote:
      PrintIn(tracker, 7, background, std::string(3, kMiddleDot));
      DrawEffect(tracker, effect, background, kEffectsWithoutNote);
      return;
    case song::kPauseNote:
      // The effect byte is not shown for a pause; the word and the blank after it take up all six
      // columns.
      PrintIn(tracker, 12, background, "PAUSE");
      PrintIn(tracker, 7, background, " ");
      return;
    case song::kSetInstrumentNote:
      // The effect byte follows as plain hexadecimal digits, without a lookup in the style tables.
      PrintIn(tracker, 10, background,
              std::string("INS") + kMusicNote + screen::HexByteText(effect));
      return;
    default:
      // A byte that names no note (from a song file) is shown as what it is, so the
      // cell never keeps what an earlier pattern left in its columns.
      PrintIn(tracker, 12, background, "?" + screen::HexByteText(note));
      DrawEffect(tracker, effect, background, kEffectsWithoutNote);
      return;
  }
}

void DrawPatternRows(Tracker& tracker, KeysWhileDrawing keys) {
  const PatternEditorState& editor = tracker.pattern_editor;
  for (int line = 0; line < kVisibleLines; ++line) {
    screen::PollPlayback(tracker);
    DrawRowNumber(tracker, line, 7, 0);
    for (int channel = 0; channel < song::kChannelCount; ++channel)
      DrawCell(tracker, channel, line, keys);
  }
  // Column 8 lies between the row numbers and the first cell. An arrow says that more rows follow
  // in that direction, the bar that the pattern ends there: at scroll 10 both ends show arrows, at
  // 0 the top has the bar, at 32 the bottom.
  const auto mark = [&](int row, bool at_end, char arrow) {
    if (at_end) {
      SetColours(tracker, 15, 2);
      screen::PrintAt(tracker, row, 8, std::string(1, kBar));
    } else {
      SetColours(tracker, 0, 7);
      screen::PrintAt(tracker, row, 8, std::string(1, arrow));
    }
  };
  mark(kFirstPatternRow, editor.PatternScroll == 0, kArrowUp);
  mark(kFirstPatternRow + kVisibleLines - 1, editor.PatternScroll == kLastScroll, kArrowDown);
}

void DrawRowNumber(Tracker& tracker, int line, int foreground, int background) {
  SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, kFirstPatternRow + line, 6,
                  screen::RightAligned(tracker.pattern_editor.PatternScroll + line, 2));
}

void DrawOrderNumber(Tracker& tracker, int line, int foreground, int background) {
  SetColours(tracker, foreground, background);
  screen::PrintAt(tracker, kFirstPatternRow + line, 74,
                  screen::RightAligned(tracker.pattern_editor.OrderScroll + line, 2));
}

void DrawOrderColumn(Tracker& tracker) {
  // A reference, so the clean-up below changes the song itself. A caller that wants to keep a
  // half-typed entry must save it and put it back, as StepOrderColumnHistory does.
  auto& order = tracker.song.OrderList;
  // Unlike NamesNoPattern in the edit history, this makes no exception for the end marker, since
  // writing the marker over itself changes nothing.
  const auto names_no_pattern = [](int entry) { return entry < 0 || entry >= song::kPatternCount; };
  for (int line = 0; line < kOrderLines; ++line) {
    const int position = tracker.pattern_editor.OrderScroll + line;
    // Done before printing, so the text matches what is stored. The test below needs only the
    // upper bound because negative entries are gone by then; it relies on the end marker not being
    // less than kPatternCount.
    if (names_no_pattern(order[position])) order[position] = song::kEndOfSequence;
    tracker.screen().SetCursorVisible(false);
    DrawOrderNumber(tracker, line, 7, 4);
    screen::PrintAt(
        tracker, kFirstPatternRow + line, 77,
        order[position] < song::kPatternCount ? screen::RightAligned(order[position], 3) : "---");
  }
  // The loop above reached only the 25 visible entries; this one covers the rest of the sequence,
  // whatever the scroll.
  for (int16_t& entry : std::span(order).first(song::kSequenceLength))
    if (names_no_pattern(entry)) entry = song::kEndOfSequence;
}

}  // namespace wavelorn::patterns
