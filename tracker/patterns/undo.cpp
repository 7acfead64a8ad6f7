/*
 * Builds undo steps from two states of a pattern, tests whether a step still fits the song, and
 * writes its bytes or positions back. ApplyStep checks nothing itself, so StepStillApplies has to
 * accept the step first, with the opposite flag: an undo tests with `undone` false and then
 * applies with `undo` true.
 */
#include "tracker/patterns/undo.h"

#include <algorithm>

namespace wavelorn::patterns {

void ForgetHistory(EditHistory& history) { history = EditHistory{}; }

std::optional<PatternStep> PatternDifference(const song::Pattern& before,
                                             const song::Pattern& after) {
  // Only the changes are filled in here; pattern, row, channel and field stay 0 for the caller to
  // set.
  PatternStep step;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i])
      step.changes.push_back({static_cast<uint16_t>(i), before[i], after[i]});
  if (step.changes.empty()) return std::nullopt;
  return step;
}

OrderPositions EditedOrderPositions(const song::Song& song) {
  OrderPositions positions{};
  std::copy_n(song.OrderList.begin(), positions.size(), positions.begin());
  return positions;
}

bool StepStillApplies(const song::Song& song, const PatternStep& step, bool undone) {
  // Has to come before the indexing below, which would otherwise read outside Patterns.
  if (step.pattern < 0 || step.pattern >= song::kPatternCount) return false;
  const song::Pattern& pattern = song.Patterns[step.pattern];
  return std::all_of(step.changes.begin(), step.changes.end(), [&](const ByteChange& change) {
    return pattern[change.offset] == (undone ? change.before : change.after);
  });
}

bool StepStillApplies(const song::Song& song, const OrderStep& step, bool undone) {
  return EditedOrderPositions(song) == (undone ? step.before : step.after);
}

void ApplyStep(song::Song& song, const PatternStep& step, bool undo) {
  song::Pattern& pattern = song.Patterns[step.pattern];
  for (const ByteChange& change : step.changes)
    pattern[change.offset] = undo ? change.before : change.after;
}

void ApplyStep(song::Song& song, const OrderStep& step, bool undo) {
  const OrderPositions& positions = undo ? step.before : step.after;
  std::copy(positions.begin(), positions.end(), song.OrderList.begin());
}

}  // namespace wavelorn::patterns
