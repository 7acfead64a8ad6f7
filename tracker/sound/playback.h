#pragma once
// The polled playback engine: every key loop calls PlaybackTick while a song plays, and
// each call plays one row when its time has come.

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::sound {

void FillTempoTable(Tracker& tracker);
void PlaybackTick(Tracker& tracker);
// How long a key loop may sleep before the next row is due: the time until the clock's
// next tick after NextRowTime. 0 when the row is due already.
double SecondsUntilRowDue(Tracker& tracker);

}  // namespace wavelorn::sound
