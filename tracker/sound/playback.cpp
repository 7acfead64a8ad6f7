#include "tracker/sound/playback.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "song/effects.h"

namespace wavelorn::sound {
namespace {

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

// The time of day is compared as the engine holds times, in single precision: in double,
// a row with no delay (tempo 16) whose due time rounded down would be due again at once
// rather than on the next tick.
bool RowIsDue(double now_s, float next_row_time) {
  const double ahead = SecondsAhead(static_cast<float>(now_s), next_row_time);
  return ahead < 0 || ahead > kStaleAheadS;
}

double TimeOfDay(const Engine& engine) { return engine.clock.TimeOfDaySeconds(); }

// Tempo 16 (a song file may start at it) reads the table's last entry, which start-up
// leaves at 0: a row on every tick. Tempos outside the table (a negative initial tempo,
// say) use the nearest entry.
float RowDelay(const PlaybackState& playback, int tempo) {
  return playback
      .TempoTable[std::clamp(tempo, 0, static_cast<int>(playback.TempoTable.size()) - 1)];
}

// Positions past the order list's end count as its end marker.
int PatternAt(const song::Song& song, int position) {
  if (position < 0 || position >= song::kOrderListLength) return song::kEndOfSequence;
  return song.OrderList[position];
}

void SetRowDue(const Engine& engine) {
  engine.playback.NextRowTime = static_cast<float>(TimeOfDay(engine)) +
                                RowDelay(engine.playback, engine.playback.CurrentTempo);
}

StatusNumbers PositionOf(const Engine& engine) {
  const PlaybackState& play = engine.playback;
  const int pattern = play.PatternPlayedAlone >= 0 ? play.PatternPlayedAlone
                                                   : PatternAt(engine.song, play.SequencePosition);
  return {play.SequencePosition, pattern, play.CurrentRow, play.CurrentTempo};
}

bool IsSkip(int note, int eff) {
  return (note == song::kNoNote && eff == song::kSkipWithoutNoteEffect) || eff == song::kSkipEffect;
}

// After a pattern's last row or its skip effect: the next position, or the pattern
// played alone again, or (played once) the position it stood in for.
void ToNextPattern(PlaybackState& play) {
  if (play.PatternPlayedAlone < 0) {
    ++play.SequencePosition;
  } else if (!play.RepeatPatternPlayedAlone) {
    play.PatternPlayedAlone = -1;
  }
}

// The tempo after the rows of `pattern` from 0 up to (not including) `end_row`, or up
// to its skip effect, as the cells set it: within a row, the highest channel's effect
// last. False when a skip ended the pattern before end_row.
bool WalkTempo(const song::Song& song, int pattern, int end_row, int& tempo) {
  if (pattern < 0 || pattern >= song::kPatternCount) return true;
  for (int row = 0; row < end_row; ++row) {
    for (int c = 0; c < song::kChannelCount; ++c) {
      const int offset = song::CellOffset(row, c);
      const int note = song.Patterns[pattern][offset];
      const int eff = song.Patterns[pattern][offset + 1];
      if (song::kTempoEffects.Contains(eff)) tempo = song::EffectTempo(eff);
      if (note != song::kSetInstrumentNote && IsSkip(note, eff)) return false;
    }
  }
  return true;
}

void WriteEntry(const Engine& engine, int channel, RegisterMapEntry entry, int value) {
  WriteOplRegister(engine.opl, ChannelRegister(engine.playback, channel, entry), value);
}

void PlayCell(const Engine& engine, int c) {
  PlaybackState& play = engine.playback;
  const song::Song& song = engine.song;
  auto& state = play.ChannelState;
  const auto& fnumbers = state[kFNumberRow];
  int16_t& slide = state[kSlideOffsetRow][c];
  int16_t& paused = state[kPausedFlagRow][c];
  int16_t& instrument = state[kChannelInstrumentRow][c];

  const bool alone = play.PatternPlayedAlone >= 0;
  if (!alone && (PatternAt(song, play.SequencePosition) == song::kEndOfSequence ||
                 play.SequencePosition >= song::kOrderListLength)) {
    play.SequencePosition = 0;
  }
  if (play.CurrentRow < 0) return;
  const int pattern = alone ? play.PatternPlayedAlone : PatternAt(song, play.SequencePosition);
  int note = 0;
  int eff = 0;
  // A position naming a pattern that does not exist plays as an empty pattern.
  if (pattern >= 0 && pattern < song::kPatternCount) {
    const int offset = song::CellOffset(play.CurrentRow, c);
    note = song.Patterns[pattern][offset];
    eff = song.Patterns[pattern][offset + 1];
  }
  slide = 0;
  if (song::kTempoEffects.Contains(eff)) {
    play.CurrentTempo = song::EffectTempo(eff);
    SetRowDue(engine);
  }
  if (song::kInstrumentEffects.Contains(eff) && instrument != song::EffectInstrument(eff)) {
    WriteInstrumentRegisters(engine, c, song::EffectInstrument(eff));
    instrument = static_cast<int16_t>(song::EffectInstrument(eff));
  }
  if (note == song::kSetInstrumentNote) {
    // Only 128 instruments exist; a cell naming one above is passed over.
    if (eff < song::kInstrumentCount) {
      WriteInstrumentRegisters(engine, c, eff);
      instrument = static_cast<int16_t>(eff);
    }
    return;
  }
  if (IsSkip(note, eff)) {
    ToNextPattern(play);
    play.CurrentRow = -1;
    play.FastForward = 0;
    return;
  }
  if (song::kCarrierVolumeEffects.Contains(eff) && !play.FastForward)
    WriteEntry(engine, c, kCarrierLevelEntry, song::CarrierVolumeLevel(eff));
  if (song::kPlayedModulatorVolumeEffects.Contains(eff) && !play.FastForward)
    WriteEntry(engine, c, kModulatorLevelEntry, song::ModulatorVolumeLevel(eff));
  if (song::kInstrumentVolumeEffects.Contains(eff))
    WriteEntry(engine, c, kCarrierLevelEntry, song::InstrumentVolumeLevel(eff));
  if (song::kPlayedSlideUpEffects.Contains(eff))
    slide = static_cast<int16_t>(song::SlideUpOffset(eff));
  if (song::kSlideDownEffects.Contains(eff))
    slide = static_cast<int16_t>(song::SlideDownOffset(eff));

  const NoteSplit split = SplitNote(play, note);
  const int semitone = split.semitone;

  if (note == song::kPauseNote && !play.FastForward) {
    WriteEntry(engine, c, kCarrierAttackDecayEntry, kPauseCarrierAttackDecay);
    WriteEntry(engine, c, kModulatorAttackDecayEntry, kPauseModulatorAttackDecay);
    paused = 1;
  } else if (paused && semitone > 0 && !play.FastForward) {
    paused = 0;
    const song::Instrument& bytes = song.InstrumentTable[instrument & 127];
    WriteEntry(engine, c, kCarrierAttackDecayEntry, bytes[kCarrierAttackDecayEntry - 1]);
    WriteEntry(engine, c, kModulatorAttackDecayEntry, bytes[kModulatorAttackDecayEntry - 1]);
  }
  int16_t& last_fnumber = state[kLastFNumberRow][c];
  // Blocks above 9 are the note codes that name no note (pause among them).
  if (semitone == 0 || (split.block > 9 && !play.FastForward)) {
    if (slide != 0) WriteOplRegister(engine.opl, regs::kFNumberLowGroup + c, last_fnumber - slide);
    return;
  }
  const int tune = song.InstrumentTable[instrument & 127][song::kFineTuneByte] / 16;
  const int detune = tune - slide;
  last_fnumber = static_cast<int16_t>(fnumbers[semitone] + detune);
  if (play.FastForward) return;
  const int fnumber =
      fnumbers[semitone] + static_cast<int>(std::lround(1.6f * static_cast<float>(detune)));
  WriteOplRegisters3(engine.opl, regs::kKeyOnBlockGroup + c, 0, regs::kFNumberLowGroup + c, fnumber,
                     regs::kKeyOnBlockGroup + c,
                     KeyOnValue(state[kFNumberHighRow][semitone], split.block));
}

}  // namespace

void FillTempoTable(PlaybackState& playback) {
  // Built by repeated single-precision addition, so the entries carry its rounding.
  float delay = 0.03f;
  int index = 0;
  while (delay <= 0.8f && index < 17) {
    playback.TempoTable[index++] = delay;
    delay += 0.05f;
  }
}

double SecondsUntilRowDue(const Engine& engine) {
  const double precise = engine.clock.PreciseTimeOfDaySeconds();
  if (RowIsDue(TimeOfDay(engine), engine.playback.NextRowTime)) return 0;
  // The row starts on the first clock reading past NextRowTime: the next tick after it.
  const double due = engine.playback.NextRowTime;
  double tick = std::floor(due * platform::kTimerTicksPerSecond) + 1;
  while (static_cast<float>(tick / platform::kTimerTicksPerSecond) <= due) ++tick;
  const double next_tick = tick / platform::kTimerTicksPerSecond;
  // Wake a hair after the tick so the clock reading there already shows it.
  constexpr double kAfterTickS = 0.0002;
  return std::max(0.0, SecondsAhead(precise, next_tick) + kAfterTickS);
}

std::optional<StatusNumbers> PlaybackTick(const Engine& engine) {
  PlaybackState& play = engine.playback;
  if (!RowIsDue(TimeOfDay(engine), play.NextRowTime)) return std::nullopt;
  SetRowDue(engine);
  // Fast-forwarding runs several rows here. Within one tick only the row and the tempo
  // change, and drawn over each other their numbers leave the line as the last alone
  // would: so the last row's numbers are the ones to show.
  std::optional<StatusNumbers> shown;
  for (;;) {
    if (play.CurrentRow < 0) return shown;
    shown = PositionOf(engine);
    play.PlayedPosition = shown->SequencePosition;
    play.PlayedPattern = shown->Pattern;
    play.PlayedRow = shown->Row;
    for (int c = 0; c < song::kChannelCount; ++c) PlayCell(engine, c);
    ++play.CurrentRow;
    if (play.CurrentRow >= song::kRowsPerPattern) {
      ToNextPattern(play);
      play.CurrentRow = 0;
      play.FastForward = 0;
    }
    if (!play.FastForward) return shown;
  }
}

void StartPlayback(const Engine& engine) {
  for (int c = 0; c < song::kChannelCount; ++c) LoadInstrumentToChannel(engine, c, c);
  PlaybackState& play = engine.playback;
  play.CurrentRow = 0;
  play.SequencePosition = 0;
  play.CurrentTempo = engine.song.InitialTempo;
  play.PatternPlayedAlone = -1;
  play.RepeatPatternPlayedAlone = false;
  play.IsPlaying = 1;
}

int FirstPositionOf(const song::Song& song, int pattern) {
  for (int position = 0; position < song::kSequenceLength; ++position) {
    if (song.OrderList[position] == song::kEndOfSequence) return -1;
    if (song.OrderList[position] == pattern) return position;
  }
  return -1;
}

int TempoAt(const song::Song& song, const PlaybackStart& start) {
  int tempo = song.InitialTempo;
  const bool in_sequence =
      start.pattern_alone < 0 || PatternAt(song, start.position) == start.pattern_alone;
  if (in_sequence) {
    for (int position = 0; position < start.position; ++position)
      WalkTempo(song, PatternAt(song, position), song::kRowsPerPattern, tempo);
    WalkTempo(song, PatternAt(song, start.position), start.row, tempo);
  } else {
    WalkTempo(song, start.pattern_alone, start.row, tempo);
  }
  return tempo;
}

void MovePlayback(const Engine& engine, const PlaybackStart& start) {
  PlaybackState& play = engine.playback;
  play.SequencePosition = start.position;
  play.CurrentRow = start.row;
  play.PatternPlayedAlone = start.pattern_alone;
  play.RepeatPatternPlayedAlone = start.repeat;
  play.CurrentTempo = TempoAt(engine.song, start);
}

void StopPlayback(const Engine& engine) {
  ResetChip(engine.opl, kResetAllStages);
  engine.playback.IsPlaying = 0;
  engine.playback.PatternPlayedAlone = -1;
}

void StartFastForward(const Engine& engine) {
  for (int c = 0; c < song::kChannelCount; ++c)
    WriteOplRegister(engine.opl, regs::kKeyOnBlockGroup + c, 0);
  engine.playback.FastForward = 1;
}

}  // namespace wavelorn::sound
