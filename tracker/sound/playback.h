#pragma once
// The polled playback engine: while a song plays, every key loop polls it once a pass
// (screen::PollPlayback), and each PlaybackTick plays one row when its time has come. The
// engine draws nothing: it tells its caller what the status line is to show.

#include <optional>

#include "tracker/sound/opl.h"

namespace wavelorn::sound {

// The four numbers of the status line for the row a tick started.
struct StatusNumbers {
  int SequencePosition = 0;
  int Pattern = 0;  // the order list's entry at that position, as read
  int Row = 0;
  int Tempo = 0;
  bool operator==(const StatusNumbers&) const = default;
};

void FillTempoTable(PlaybackState& playback);
// Plays the row that is due, if one is; fast-forwarding, the rest of the pattern. Returns
// what the status line shows once it has run, or nothing when no row started. Only to be
// called while IsPlaying is set.
std::optional<StatusNumbers> PlaybackTick(const Engine& engine);
// How long a key loop may sleep before the next row is due: the time until the clock's
// next tick after NextRowTime. 0 when the row is due already.
double SecondsUntilRowDue(const Engine& engine);

// The start contract without the screen: instruments 0-8 into channels 0-8, the first
// row of position 0 next, the song's initial tempo, IsPlaying set. NextRowTime and
// FastForward keep their values.
void StartPlayback(const Engine& engine);
// Where a start from the pattern editor begins, once the start contract has run.
struct PlaybackStart {
  int position = 0;  // in the order list
  int row = 0;
  int pattern_alone = -1;  // a pattern played in place of the sequence's, -1 for none
  bool repeat = false;     // that pattern over and over
};
// Moves a started song to `start`, at the tempo the song would have there when played
// from its beginning (TempoAt).
void MovePlayback(const Engine& engine, const PlaybackStart& start);
// The tempo the song has on reaching `row` of `position` when played from its start:
// the initial tempo, then every tempo effect of the rows before it, through the
// positions before it (each to its end or its skip effect). With a pattern played
// alone that no position holds, its own rows above `row` from the initial tempo.
int TempoAt(const song::Song& song, const PlaybackStart& start);
// The first order position holding `pattern` before the end of the sequence, -1 for
// none.
int FirstPositionOf(const song::Song& song, int pattern);

// The chip reset to silence and IsPlaying cleared.
void StopPlayback(const Engine& engine);
// All channels keyed off; the engine runs through the rest of the pattern silently.
void StartFastForward(const Engine& engine);

}  // namespace wavelorn::sound
