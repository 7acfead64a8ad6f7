#pragma once
// A song written to a path of the real file system with the tracker's own song writer,
// for tests that hand the file to a program they start.

#include <fstream>
#include <string>

#include "platform/memory_writer.h"
#include "song/hsc_file.h"
#include "song/song.h"

namespace wavelorn::testing {

inline void WriteSongAt(const std::string& path, song::Song& song) {
  platform::MemoryWriter image;
  song::WriteSongFile(song, image, [] {});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.bytes.data()),
             static_cast<std::streamsize>(image.bytes.size()));
}

}  // namespace wavelorn::testing
