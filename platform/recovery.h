#pragma once
// Where a song with changes that were not saved goes when the program ends without
// the user saving it, and the copies kept while changes stay unsaved. A recovered song
// is an ordinary song file in a place of the program's own, never the user's file.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace wavelorn::platform {

class RecoveryStore {
 public:
  virtual ~RecoveryStore() = default;
  // The song file to write should the program be ended from outside (its terminal
  // closed, a request to terminate) before the next call. Empty when nothing is
  // unsaved. `stem` names the song in the copy's name ("tune" for tune.hsc).
  virtual void KeepForEnd(std::span<const uint8_t> song_file, std::string_view stem) = 0;
  // Writes a copy now, with the time in its name, and returns where it went (empty when
  // it could not be written). Copies made while the program runs are kept to the
  // newest few of each song; a copy made as the program ends (`at_end`) is never
  // cleared away.
  virtual std::string WriteCopy(std::span<const uint8_t> song_file, std::string_view stem,
                                bool at_end) = 0;
  // Writes the song a load or a new song is about to replace, named apart from the
  // copies above and, like a copy made at the end, never cleared away. Returns where it
  // went, empty when it could not be written.
  virtual std::string WriteReplacedCopy(std::span<const uint8_t> song_file,
                                        std::string_view stem) = 0;
};

}  // namespace wavelorn::platform
