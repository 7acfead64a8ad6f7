#pragma once
// Song files the hardening tests put on disk, made as the tracker's save makes them.

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_writer.h"
#include "song/hsc_file.h"

namespace wavelorn::testing {

// A song with nothing in it but its title: the order list ends at once.
inline std::vector<uint8_t> TitledSongFile(const std::string& title = "") {
  auto song = std::make_unique<song::Song>();
  song->SongTitle = title;
  song->OrderList.fill(song::kEndOfSequence);
  platform::MemoryWriter out;
  song::WriteSongFile(*song, out, nullptr);
  return out.bytes;
}

}  // namespace wavelorn::testing
