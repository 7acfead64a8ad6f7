#pragma once
// The edit history of the pattern editor and the order list: what Ctrl+Z takes back
// and Ctrl+Y does again. Each step is one user action, stored as the bytes it changed,
// so a step of one pattern can never touch another pattern's data.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "song/song.h"

namespace wavelorn::patterns {

// Steps kept of each kind; older ones are forgotten.
inline constexpr size_t kUndoSteps = 256;
// The order list positions an edit can move: the sequence and the two behind it that
// inserts and deletes shift through.
inline constexpr int kOrderPositionsEdited = 52;

struct ByteChange {
  uint16_t offset = 0;  // within the pattern
  uint8_t before = 0;
  uint8_t after = 0;
};

// One action on one pattern, and where the cursor stood for it.
struct PatternStep {
  int pattern = 0;
  int row = 0;
  int channel = 0;
  int field = 0;
  std::vector<ByteChange> changes;
};

using OrderPositions = std::array<int16_t, kOrderPositionsEdited>;

// One action on the order list: positions 0-51 before and after, and the position the
// action was made on.
struct OrderStep {
  int position = 0;
  OrderPositions before{};
  OrderPositions after{};
};

template <typename Step>
struct StepHistory {
  std::deque<Step> undo;
  std::deque<Step> redo;
};

struct EditHistory {
  StepHistory<PatternStep> patterns;
  StepHistory<OrderStep> orders;
};

// A new action: it becomes the step to undo next, and what was undone can no longer be
// redone.
template <typename Step>
void Record(StepHistory<Step>& history, Step step) {
  history.redo.clear();
  history.undo.push_back(std::move(step));
  if (history.undo.size() > kUndoSteps) history.undo.pop_front();
}

// Forgets every step: a loaded or new song starts without history.
void ForgetHistory(EditHistory& history);

// The step that turns `before` into `after`, nothing when they are equal.
std::optional<PatternStep> PatternDifference(const song::Pattern& before,
                                             const song::Pattern& after);
OrderPositions EditedOrderPositions(const song::Song& song);

// Whether the song holds what the step left behind (its `after` bytes, or its `before`
// bytes when `undone`). A step that no longer matches was overtaken by a change made
// outside the history, and applying it would write stale bytes.
bool StepStillApplies(const song::Song& song, const PatternStep& step, bool undone);
bool StepStillApplies(const song::Song& song, const OrderStep& step, bool undone);
// Puts back the bytes from before the step (`undo`) or after it.
void ApplyStep(song::Song& song, const PatternStep& step, bool undo);
void ApplyStep(song::Song& song, const OrderStep& step, bool undo);

}  // namespace wavelorn::patterns
