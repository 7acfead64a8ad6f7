#pragma once
// `wavelorn bank ...`: the instrument library "WAVELORN.BNK" of the current directory
// from the command line, and instrument files (SBI, IBK, OP2, OPLI, WOPL) in and out of
// it.

#include <ostream>
#include <string>
#include <vector>

namespace wavelorn::banktool {

// `list [FILE ...]`, `import FILE ...` or `export DIR|FILE.ibk`, with the arguments
// after "bank"; --help or -h anywhere prints the usage and does nothing else.
// `directory` is the current directory ("" for the process's own): the library lives
// there and relative names are looked up there. Returns the exit code: 0 done, 1 the
// work failed (and the library is as it was), 2 a wrong command line.
int BankCommandLine(const std::vector<std::string>& args, const std::string& directory,
                    std::ostream& out, std::ostream& err);

}  // namespace wavelorn::banktool
