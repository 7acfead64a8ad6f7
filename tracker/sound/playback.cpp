#include "tracker/sound/playback.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "tracker/screen/screen.h"
#include "tracker/shell/tracker.h"
#include "tracker/sound/opl.h"

namespace wavelorn::sound {
namespace {

constexpr int16_t kFNumberOfB = 686;
// Carrier attack 15 / decay 5 and modulator attack 0 / decay 4: a pause lets the note
// die away instead of cutting it.
constexpr int kPauseCarrierAttackDecay = 0xF5;
constexpr int kPauseModulatorAttackDecay = 0x04;

// Row delays are at most 0.78 s, so a due time further ahead than this is left over
// from before a midnight wrap or from an old run and counts as passed.
constexpr double kStaleAheadS = 1.0;

// Seconds from now until `due`, taking the midnight wrap of the time of day into account.
double SecondsAhead(double now_s, double due_s) {
  double ahead = due_s - now_s;
  if (ahead > platform::kSecondsPerDay / 2) ahead -= platform::kSecondsPerDay;
  if (ahead < -platform::kSecondsPerDay / 2) ahead += platform::kSecondsPerDay;
  return ahead;
}

bool RowIsDue(double now_s, float next_row_time) {
  const double ahead = SecondsAhead(now_s, next_row_time);
  return ahead < 0 || ahead > kStaleAheadS;
}

double TimeOfDay(Tracker& tracker) { return tracker.platform.clock->TimeOfDaySeconds(); }

// Out-of-range tempos (a negative initial tempo, say) use the nearest real entry.
float RowDelay(const Tracker& tracker, int tempo) {
  return tracker.playback.TempoTable[std::clamp(tempo, 0, 15)];
}

// Positions past the order list's end count as its end marker.
int PatternAt(const Tracker& tracker, int position) {
  if (position < 0 || position >= song::kOrderListLength) return song::kEndOfSequence;
  return tracker.song.OrderList[position];
}

void SetRowDue(Tracker& tracker) {
  tracker.playback.NextRowTime =
      static_cast<float>(TimeOfDay(tracker)) + RowDelay(tracker, tracker.playback.CurrentTempo);
}

void ShowPosition(Tracker& tracker) {
  sound::PlaybackState& play = tracker.playback;
  screen::SetColours(tracker, 14, 2);
  tracker.screen().SetCursorVisible(false);
  screen::PrintAt(tracker, 50, 11, screen::NumberFormat(play.SequencePosition));
  screen::PrintAt(tracker, 50, 25,
                  screen::NumberFormat(PatternAt(tracker, play.SequencePosition)) + " ");
  screen::PrintAt(tracker, 50, 35, screen::NumberFormat(play.CurrentRow));
  screen::PrintAt(tracker, 50, 47, screen::NumberFormat(play.CurrentTempo));
}

void PlayCell(Tracker& tracker, int c) {
  PlaybackState& play = tracker.playback;
  auto& state = tracker.ChannelState;
  const auto& fnumbers = state[song::kFNumberRow];
  int16_t& slide = state[song::kSlideOffsetRow][c];
  int16_t& paused = state[song::kPausedFlagRow][c];
  int16_t& instrument = state[song::kChannelInstrumentRow][c];

  if (PatternAt(tracker, play.SequencePosition) == song::kEndOfSequence ||
      play.SequencePosition >= song::kOrderListLength) {
    play.SequencePosition = 0;
  }
  if (play.CurrentRow < 0) return;
  const int pattern = PatternAt(tracker, play.SequencePosition);
  int note = 0;
  int eff = 0;
  // A position naming a pattern that does not exist plays as an empty pattern.
  if (pattern >= 0 && pattern < song::kPatternCount) {
    const int offset = song::CellOffset(play.CurrentRow, c);
    note = tracker.song.Patterns[pattern][offset];
    eff = tracker.song.Patterns[pattern][offset + 1];
  }
  slide = 0;
  if (eff >= 0xF0) {
    play.CurrentTempo = eff - 0xF0;
    SetRowDue(tracker);
  }
  if (eff >= 0x30 && eff <= 0x50 && instrument != eff - 0x30) {
    WriteInstrumentRegisters(tracker, c, eff - 0x30);
    instrument = static_cast<int16_t>(eff - 0x30);
  }
  if (note == song::kSetInstrumentNote) {
    // Only 128 instruments exist; a cell naming one above is passed over.
    if (eff < song::kInstrumentCount) {
      WriteInstrumentRegisters(tracker, c, eff);
      instrument = static_cast<int16_t>(eff);
    }
    return;
  }
  if ((note == 0 && eff == 0x01) || eff == 0xD0) {
    ++play.SequencePosition;
    play.CurrentRow = -1;
    play.FastForward = 0;
    return;
  }
  if (eff >= 0xA0 && eff <= 0xAF && !play.FastForward)
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 3), (eff - 0xA1) * 4);
  if (eff >= 0xB0 && eff <= 0xBD && !play.FastForward)
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 4), (eff - 0xB0) * 4);
  if (eff >= 0xC0 && eff <= 0xCF)
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 3), (eff - 0xC0) * 4);
  if (eff >= 0x0A && eff <= 0x1F) slide = static_cast<int16_t>(eff - 16);
  if (eff >= 0x20 && eff <= 0x2F) slide = static_cast<int16_t>(31 - eff);

  int block = note / 12;
  const int s = note > 0 ? ((note - 1) % 12) + 1 : 0;
  if (fnumbers[s] == kFNumberOfB) block -= 1;

  if (note == song::kPauseNote && !play.FastForward) {
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 5), kPauseCarrierAttackDecay);
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 6), kPauseModulatorAttackDecay);
    paused = 1;
  } else if (paused && s > 0 && !play.FastForward) {
    paused = 0;
    const song::Instrument& bytes = tracker.song.InstrumentTable[instrument & 127];
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 5), bytes[4]);
    WriteOplRegister(tracker, ChannelRegister(tracker, c, 6), bytes[5]);
  }
  int16_t& last_fnumber = state[song::kLastFNumberRow][c];
  if (s == 0 || (block > 9 && !play.FastForward)) {
    if (slide != 0) WriteOplRegister(tracker, 0xA0 + c, last_fnumber - slide);
    return;
  }
  const int tune = tracker.song.InstrumentTable[instrument & 127][11] / 16;
  const int t = tune - slide;
  last_fnumber = static_cast<int16_t>(fnumbers[s] + t);
  if (play.FastForward) return;
  const int f = fnumbers[s] + static_cast<int>(std::lround(1.6f * static_cast<float>(t)));
  WriteOplRegisters3(tracker, 0xB0 + c, 0, 0xA0 + c, f, 0xB0 + c,
                     state[song::kFNumberHighRow][s] + 4 * block + 32);
}

}  // namespace

void FillTempoTable(Tracker& tracker) {
  // Built by repeated single-precision addition, so the entries carry its rounding.
  float delay = 0.03f;
  int index = 0;
  while (delay <= 0.8f && index < 17) {
    tracker.playback.TempoTable[index++] = delay;
    delay += 0.05f;
  }
}

double SecondsUntilRowDue(Tracker& tracker) {
  const double precise = tracker.platform.clock->PreciseTimeOfDaySeconds();
  if (RowIsDue(TimeOfDay(tracker), tracker.playback.NextRowTime)) return 0;
  // The row starts on the first clock reading past NextRowTime: the next tick after it.
  const double due = tracker.playback.NextRowTime;
  const double next_tick =
      (std::floor(due * platform::kTimerTicksPerSecond) + 1) / platform::kTimerTicksPerSecond;
  // Wake a hair after the tick so the clock reading there already shows it.
  constexpr double kAfterTickS = 0.0002;
  return std::max(0.0, SecondsAhead(precise, next_tick) + kAfterTickS);
}

void PlaybackTick(Tracker& tracker) {
  PlaybackState& play = tracker.playback;
  if (!RowIsDue(TimeOfDay(tracker), play.NextRowTime)) return;
  SetRowDue(tracker);
  for (;;) {
    if (play.CurrentRow < 0) return;
    ShowPosition(tracker);
    for (int c = 0; c <= 8; ++c) PlayCell(tracker, c);
    ++play.CurrentRow;
    if (play.CurrentRow > 63) {
      ++play.SequencePosition;
      play.CurrentRow = 0;
      play.FastForward = 0;
    }
    if (!play.FastForward) return;
  }
}

}  // namespace wavelorn::sound
