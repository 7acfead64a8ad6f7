/*
 * Turns the words after `bank` into one call: the first word is looked up in a table of
 * subcommands, the rest is parsed against the options that row accepts, and the row's function
 * runs with the result. Its exit code is handed back untouched. Wrong words caught here end with 2
 * before any subcommand runs.
 */
#include "song/bank_tool/bank_command_line.h"

#include <algorithm>

#include "song/bank_tool/bank_options.h"
#include "song/bank_tool/bank_subcommands.h"

namespace wavelorn::banktool {
namespace {

constexpr const char* kUsage =
    "usage: wavelorn bank list [FILE ...]\n"
    "       wavelorn bank import [--pick 1,5,20-30] [--duplicates] FILE ...\n"
    "       wavelorn bank export DIR [--format sbi|opli] [--pick 1,5,20-30]\n"
    "       wavelorn bank export FILE.ibk [--pick 1,5,20-30]\n"
    "\n"
    "The library is WAVELORN.BNK in the current directory. FILE is an SBI or OPLI\n"
    "instrument, or an IBK, OP2 or WOPL bank, told apart by what the file holds.\n"
    "  list           the library's entries; with FILEs, the entries of those files\n"
    "                 and what of each the library cannot keep\n"
    "  import         appends the files' entries to the library, all of them or\n"
    "                 those --pick names; an entry whose name and 12 bytes the\n"
    "                 library holds already is skipped unless --duplicates\n"
    "  export         writes the library's entries (or those --pick names) as\n"
    "                 DIR/NNN-NAME.sbi or .opli, or as one IBK bank of 128\n";

struct Subcommand {
  const char* name;
  OptionSet takes;
  int (*run)(const BankOptions&, const std::string&, std::ostream&, std::ostream&);
};
// The empty set for list makes ParseOptions refuse any option after it; a new subcommand needs a
// row here and its lines in kUsage.
constexpr Subcommand kSubcommands[] = {
    {"list", {}, List},
    {"import", {.pick = true, .duplicates = true}, Import},
    {"export", {.pick = true, .format = true}, Export},
};

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Words after -- are file names, so `import -- --help` looks for a file called --help instead
    // of printing the usage.
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int BankCommandLine(const std::vector<std::string>& args, const std::string& directory,
                    std::ostream& out, std::ostream& err) {
  // Help comes before anything else: no file is looked at, nothing is checked.
  if (AsksForHelp(args)) {
    out << kUsage;
    return 0;
  }
  if (args.empty()) {
    // Usage that was asked for goes to `out` with 0; for an empty command line it goes to `err`
    // with 2, and this return keeps args[0] below valid.
    err << kUsage;
    return 2;
  }
  for (const Subcommand& subcommand : kSubcommands) {
    if (args[0] != subcommand.name) continue;
    const std::string command = std::string("wavelorn bank ") + subcommand.name;
    const auto options = ParseOptions(std::vector<std::string>(args.begin() + 1, args.end()),
                                      subcommand.takes, command, err);
    if (!options) return 2;
    return subcommand.run(*options, directory, out, err);
  }
  err << "wavelorn bank: unknown command " << args[0] << '\n' << kUsage;
  return 2;
}

}  // namespace wavelorn::banktool
