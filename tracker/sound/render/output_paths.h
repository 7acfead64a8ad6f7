#pragma once
// Whether two names of a render lead to the same file: the song and every output (the
// WAV, the VGM, the DRO, the stems folder and each stem in it) are compared with each
// other before anything is written, however they are spelt.

#include <ostream>
#include <string>
#include <vector>

#include "platform/host/host_files.h"

namespace wavelorn::sound {

// One name of a render, as the user gave it and for what.
struct RenderName {
  std::string option;  // "-o", "--vgm", "--dro", "--stems"
  std::string path;    // as given (for a stem: the folder and the stem's name)
};

// Where a name leads. A file that exists is known by its device and inode, so a link,
// a `..` or a hard link to it is the same file; one that does not is known by the
// folder it would be made in, its links and `..` resolved, and its name. A link to
// nowhere leads where it points, since writing through it makes that file.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string resolved_path;  // when it does not exist
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& host_path);

// False, having said which two clash on `err`, when an output is the song or another
// output.
bool NamesAreDistinct(platform::HostFileSystem& files, const std::string& song_path,
                      const std::vector<RenderName>& outputs, std::ostream& err);

}  // namespace wavelorn::sound
