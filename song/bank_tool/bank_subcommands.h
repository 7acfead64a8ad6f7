#pragma once
// The `bank` subcommands, each given its parsed command line. Each returns the exit
// code: 0 done, 1 the work failed (and the library is as it was), 2 a wrong command line.

#include <ostream>
#include <string>

#include "song/bank_tool/bank_options.h"

namespace wavelorn::banktool {

// The library, or with paths the entries of those instrument files.
int List(const BankOptions& options, const std::string& directory, std::ostream& out,
         std::ostream& err);
int Import(const BankOptions& options, const std::string& directory, std::ostream& out,
           std::ostream& err);
int Export(const BankOptions& options, const std::string& directory, std::ostream& out,
           std::ostream& err);

}  // namespace wavelorn::banktool
