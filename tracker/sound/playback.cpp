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
  return {play.SequencePosition, PatternAt(engine.song, play.SequencePosition), play.CurrentRow,
          play.CurrentTempo};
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

  if (PatternAt(song, play.SequencePosition) == song::kEndOfSequence ||
      play.SequencePosition >= song::kOrderListLength) {
    play.SequencePosition = 0;
  }
  if (play.CurrentRow < 0) return;
  const int pattern = PatternAt(song, play.SequencePosition);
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
  if ((note == song::kNoNote && eff == song::kSkipWithoutNoteEffect) || eff == song::kSkipEffect) {
    ++play.SequencePosition;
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
    for (int c = 0; c < song::kChannelCount; ++c) PlayCell(engine, c);
    ++play.CurrentRow;
    if (play.CurrentRow >= song::kRowsPerPattern) {
      ++play.SequencePosition;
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
  play.IsPlaying = 1;
}

void StopPlayback(const Engine& engine) {
  ResetChip(engine.opl, kResetAllStages);
  engine.playback.IsPlaying = 0;
}

void StartFastForward(const Engine& engine) {
  for (int c = 0; c < song::kChannelCount; ++c)
    WriteOplRegister(engine.opl, regs::kKeyOnBlockGroup + c, 0);
  engine.playback.FastForward = 1;
}

}  // namespace wavelorn::sound
