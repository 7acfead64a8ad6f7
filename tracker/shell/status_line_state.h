#pragma once

namespace wavelorn::shell {

// What the status line holds beyond the playing song's numbers.
struct StatusLineState {
  // A note that came while the song played keeps the line, in place of the numbers,
  // until this time of day; below 0 for none.
  double note_held_until_s = -1;
};

}  // namespace wavelorn::shell
