/*
 * Keeps one marked rectangle and one clipboard in the pattern editor's state, and applies the
 * block commands to cells of the current pattern. A block key is looked up in a table whose entry
 * names the function to run. Around a marking move, StartMarking has to run before the cursor
 * moves and StretchMark after it, because both read the cursor's position at that moment.
 * Functions that change what the pattern screen shows redraw its rows themselves.
 */
#include "tracker/patterns/blocks.h"

#include <algorithm>

#include "tracker/patterns/pattern_display.h"
#include "tracker/screen/keys.h"
#include "tracker/tracker.h"

namespace wavelorn::patterns {
namespace {

using screen::AltLetterScan;
using screen::IsExtendedKey;

constexpr int kSemitone = 1;
constexpr int kOctave = 12;

constexpr uint8_t kMoveScans[] = {screen::kScanUp,   screen::kScanDown, screen::kScanLeft,
                                  screen::kScanRight, screen::kScanPgUp, screen::kScanPgDn,
                                  screen::kScanHome, screen::kScanEnd};

// Rows and channels of a block, both ends included.
struct Area {
  int first_row = 0;
  int last_row = 0;
  int first_channel = 0;
  int last_channel = 0;
};

// A mark made in another pattern stays stored but counts as absent here, so no command reaches
// cells through a mark that is not on the screen.
bool MarkShown(const PatternEditorState& editor) {
  return editor.Mark.marked && editor.Mark.pattern == editor.CurrentPattern;
}

// The moving corner may lie above or left of the anchor, so each axis is sorted by itself: anchor
// row 20 and end row 12 give rows 12 to 20.
Area MarkedArea(const BlockMark& mark) {
  return {std::min(mark.anchor_row, mark.end_row), std::max(mark.anchor_row, mark.end_row),
          std::min(mark.anchor_channel, mark.end_channel),
          std::max(mark.anchor_channel, mark.end_channel)};
}

// The bottom right cell becomes the moving corner, the one StartMarking compares with the cursor.
// Any earlier mark is replaced, whichever pattern it was in.
void SetMark(PatternEditorState& editor, const Area& area) {
  editor.Mark = {true,           editor.CurrentPattern, area.first_row, area.first_channel,
                 area.last_row, area.last_channel};
}

// Points at the cell's two bytes; the first is the note that Transpose changes.
uint8_t* CellOf(Tracker& tracker, int row, int channel) {
  song::Pattern& pattern = tracker.song.Patterns[tracker.pattern_editor.CurrentPattern];
  return &pattern[song::CellOffset(row, channel)];
}

void Copy(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  if (!MarkShown(editor)) return;
  const Area area = MarkedArea(editor.Mark);
  BlockClipboard& clipboard = editor.Clipboard;
  // Both ends belong to the block, hence the added one: rows 4 to 7 make 4 rows.
  clipboard.rows = area.last_row - area.first_row + 1;
  clipboard.channels = area.last_channel - area.first_channel + 1;
  // Cells are packed at the block's own width, not the pattern's, and Paste computes its source
  // index to match.
  auto into = clipboard.cells.begin();
  for (int row = area.first_row; row <= area.last_row; ++row)
    for (int channel = area.first_channel; channel <= area.last_channel; ++channel) {
      const uint8_t* cell = CellOf(tracker, row, channel);
      *into++ = cell[0];
      *into++ = cell[1];
    }
}

void Cut(Tracker& tracker) {
  // Copy's own check is not enough: it would merely return, and the loop below would then blank
  // cells of the current pattern under a mark that is not shown in it.
  if (!MarkShown(tracker.pattern_editor)) return;
  Copy(tracker);
  const Area area = MarkedArea(tracker.pattern_editor.Mark);
  for (int row = area.first_row; row <= area.last_row; ++row)
    for (int channel = area.first_channel; channel <= area.last_channel; ++channel)
      std::fill_n(CellOf(tracker, row, channel), 2, uint8_t{0});
  DrawPatternRows(tracker);
}

// What does not fit below or to the right of the cursor is left out.
void Paste(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  const BlockClipboard& clipboard = editor.Clipboard;
  if (clipboard.rows == 0) return;
  // With 8 rows copied and the cursor on row 60, the last row is the smaller of 67 and 63, so four
  // rows are pasted.
  const Area area = {CursorRow(editor), std::min(CursorRow(editor) + clipboard.rows - 1, kLastRow),
                     editor.CursorChannel,
                     std::min(editor.CursorChannel + clipboard.channels - 1, kLastChannel)};
  for (int row = area.first_row; row <= area.last_row; ++row)
    for (int channel = area.first_channel; channel <= area.last_channel; ++channel) {
      // The stride is the full copied width even when the right side is clipped, so that each row
      // starts at its own first cell. With 3 channels copied, row 1, channel 2 of the block starts
      // at byte 2 * (3 + 2) = 10.
      const size_t from =
          2 * static_cast<size_t>((row - area.first_row) * clipboard.channels +
                                  (channel - area.first_channel));
      std::copy_n(clipboard.cells.begin() + static_cast<std::ptrdiff_t>(from), 2,
                  CellOf(tracker, row, channel));
    }
  SetMark(editor, area);
  DrawPatternRows(tracker);
}

void Transpose(Tracker& tracker, int semitones) {
  PatternEditorState& editor = tracker.pattern_editor;
  const Area area = MarkShown(editor) ? MarkedArea(editor.Mark)
                                      : Area{CursorRow(editor), kLastRow, editor.CursorChannel,
                                             editor.CursorChannel};
  bool changed = false;
  for (int row = area.first_row; row <= area.last_row; ++row)
    for (int channel = area.first_channel; channel <= area.last_channel; ++channel) {
      uint8_t& note = CellOf(tracker, row, channel)[0];
      if (note < song::kLowestNote || note > song::kHighestNote) continue;
      // Computed as an int, so a step below zero compares as negative: 5 - 12 gives -7, where a
      // byte would wrap to 249.
      const int moved = note + semitones;
      // A note that would leave the keyboard stays where it is: clamping it would turn
      // a melody's top notes into one repeated pitch.
      if (moved < song::kLowestNote || moved > song::kHighestNote) continue;
      note = static_cast<uint8_t>(moved);
      changed = true;
    }
  if (changed) DrawPatternRows(tracker);
}

// The cursor's channel, top to bottom; pressed on a channel marked so, every channel.
void MarkChannel(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  const Area channel = {0, kLastRow, editor.CursorChannel, editor.CursorChannel};
  // A fully marked pattern does not equal the single channel, so a third press goes back to
  // marking the channel alone.
  const bool channel_marked = MarkShown(editor) && [&] {
    const Area marked = MarkedArea(editor.Mark);
    return marked.first_row == channel.first_row && marked.last_row == channel.last_row &&
           marked.first_channel == channel.first_channel &&
           marked.last_channel == channel.last_channel;
  }();
  SetMark(editor, channel_marked ? Area{0, kLastRow, 0, kLastChannel} : channel);
  DrawPatternRows(tracker);
}

void Unmark(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  const bool shown = MarkShown(editor);
  // Clears a mark held by another pattern too; only a visible one needs the redraw.
  editor.Mark.marked = false;
  if (shown) DrawPatternRows(tracker);
}

struct BlockKey {
  char letter;
  void (*act)(Tracker& tracker);
};
// Both IsBlockKey and ActOnBlockKey read this table, so a new command needs only a row here.
// Letters must stay distinct, since ActOnBlockKey runs every entry that matches.
constexpr BlockKey kBlockKeys[] = {
    {'L', MarkChannel},
    {'U', Unmark},
    {'C', Copy},
    {'X', Cut},
    {'V', Paste},
    {'Q', [](Tracker& tracker) { Transpose(tracker, kSemitone); }},
    {'A', [](Tracker& tracker) { Transpose(tracker, -kSemitone); }},
    {'W', [](Tracker& tracker) { Transpose(tracker, kOctave); }},
    {'S', [](Tracker& tracker) { Transpose(tracker, -kOctave); }},
};

}  // namespace

bool IsMarkingMove(const std::string& key, bool shift) {
  return shift && std::any_of(std::begin(kMoveScans), std::end(kMoveScans),
                              [&](uint8_t scan) { return IsExtendedKey(key, scan); });
}

void StartMarking(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  const BlockMark& mark = editor.Mark;
  // Still on the moving corner, the cursor carries on the same mark and the anchor stays put.
  // Anywhere else, a new one-cell mark begins.
  if (MarkShown(editor) && mark.end_row == CursorRow(editor) &&
      mark.end_channel == editor.CursorChannel)
    return;
  const int row = CursorRow(editor);
  SetMark(editor, {row, row, editor.CursorChannel, editor.CursorChannel});
}

// Moves only the end corner and does not check that a mark exists, so it relies on StartMarking.
// All rows are redrawn because the block may have shrunk as well as grown.
void StretchMark(Tracker& tracker) {
  PatternEditorState& editor = tracker.pattern_editor;
  editor.Mark.end_row = CursorRow(editor);
  editor.Mark.end_channel = editor.CursorChannel;
  DrawPatternRows(tracker);
}

bool IsBlockKey(const std::string& key) {
  return std::any_of(std::begin(kBlockKeys), std::end(kBlockKeys), [&](const BlockKey& block) {
    return IsExtendedKey(key, AltLetterScan(block.letter));
  });
}

void ActOnBlockKey(Tracker& tracker, const std::string& key) {
  for (const BlockKey& block : kBlockKeys)
    if (IsExtendedKey(key, AltLetterScan(block.letter))) block.act(tracker);
}

bool IsMarked(const PatternEditorState& editor, int row, int channel) {
  if (!MarkShown(editor)) return false;
  const Area area = MarkedArea(editor.Mark);
  return row >= area.first_row && row <= area.last_row && channel >= area.first_channel &&
         channel <= area.last_channel;
}

}  // namespace wavelorn::patterns
