#pragma once
// The status line (screen row 50) while a song plays, and the one poll of the playback
// engine that every key loop and long operation makes.

#include <string>

#include "tracker/sound/playback.h"

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::shell {

// While a song plays: one PlaybackTick, and the status line's numbers when it started a
// row. Nothing while stopped, but for a note the chip's port has for the user (a real
// chip lost), which takes the status line; while the song plays it keeps the line for a
// few seconds before the numbers come back. Every key loop calls it once a pass, and so do the long
// operations (pattern redraws, the save's writes, row edits, directory reading), so the
// song keeps time whatever the tracker is doing.
void PollPlayback(Tracker& tracker);

// The labels of the playing song's status line and its format description.
void DrawStatusTemplate(Tracker& tracker);
// The status line as it is to stand after a command: labels while playing, blank else.
void RefreshStatusLine(Tracker& tracker);
void BlankStatusLine(Tracker& tracker, int background);
// A line of its own on the status line while nothing plays, in the colours of a
// message, so it is not read as the song's position.
void ShowStatusNote(Tracker& tracker, const std::string& note);
void ShowPosition(Tracker& tracker, const sound::StatusNumbers& shown);

}  // namespace wavelorn::shell
