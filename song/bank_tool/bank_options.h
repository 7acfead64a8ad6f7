#pragma once
// The command line of one `bank` subcommand: its options and the paths it names.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wavelorn::banktool {

// Entry numbers as typed after --pick: "1,5,20-30". Kept as ranges, so that no number
// typed makes a list longer than the entries a file holds.
struct Pick {
  int first = 1;
  int last = 1;
};

struct BankOptions {
  std::vector<std::string> paths;
  std::vector<Pick> picks;  // empty: every entry
  bool duplicates = false;  // --duplicates: import entries the library holds already
  std::string format;       // --format, as typed; empty when not given
};

// Which options a subcommand takes besides --help.
struct OptionSet {
  bool pick = false;
  bool duplicates = false;
  bool format = false;
};

// Reads the arguments after the subcommand's name. On a wrong one says why in `err`
// after `command` ("wavelorn bank import") and gives nothing: the exit is then 2. A
// name that starts with "-" is taken for an option, never for a path; "--" ends the
// options, so such a file can still be named after it.
std::optional<BankOptions> ParseOptions(const std::vector<std::string>& args,
                                        const OptionSet& takes, const std::string& command,
                                        std::ostream& err);

// The entry numbers picked, in the order typed and each once, checked against the
// `count` entries there are. Gives nothing and the first number beyond them in
// `missing` when one is.
std::optional<std::vector<int>> PickedEntries(const std::vector<Pick>& picks, int count,
                                              int& missing);

}  // namespace wavelorn::banktool
