#pragma once
// tmux holds an Esc for its escape-time (500 ms unless set) to see whether a key
// follows, and sends the two as Alt with that key: an Esc typed just before another key
// never arrives. The tracker cannot change that from inside a pane; it says how to.

#include <optional>
#include <string>

namespace wavelorn::platform {

// Escape-times up to this are too short for a person to type a key inside.
inline constexpr int kLongestHarmlessEscapeTime_ms = 100;

// The escape-time of the tmux server whose pane this process runs in (asked of the tmux
// command, which finds the server through $TMUX); empty outside tmux, or when tmux does
// not answer within a second.
std::optional<int> TmuxEscapeTime_ms();

// What to tell the user about an escape-time: empty when it is short enough.
std::string EscapeTimeNote(std::optional<int> escape_time_ms);

}  // namespace wavelorn::platform
