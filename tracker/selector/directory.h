#pragma once
// The directory reader: the song files and subdirectories of one directory, as the file
// selector lists them.

#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::selector {

// pattern: a directory in DOS form followed by "\*.*" ("C:\srv\music\*.*", "C:\*.*").
// filter: extension items, each a dot and its letters (".HSC.DFM.HS2", ".OPLI.WOPL"); a
// file is listed when the extension after its last dot is one of them, whatever its case.
// Fills FileList and DirList with their full names and counts, in the platform's order,
// and puts the file and directory lists' cursors back on their first entry. A directory
// that cannot be read gives two empty lists.
void ReadDirectory(Tracker& tracker, std::string pattern, std::string filter);

// How a name appears in the lists: 12 characters, padded with blanks. A longer name is
// cut and shows a "~" at the cut; a short extension stays in view ("a-long-~.hsc").
std::string ListName(const std::string& name);

}  // namespace wavelorn::selector
