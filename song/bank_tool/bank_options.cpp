/*
 * Turns the words after a subcommand into paths and options, and in a separate step turns the
 * picked ranges into entry numbers. The steps are apart because the number of entries is known
 * only once a library or instrument file has been read. Ranges stay unexpanded until they are
 * checked against that count.
 */
#include "song/bank_tool/bank_options.h"

#include <algorithm>
#include <charconv>

namespace wavelorn::banktool {
namespace {

// Larger than any entry number: the most entries a file can hold is a few ten thousand.
constexpr int kLargestNumber = 1'000'000;

// The whole text must be a number: "5x", "+5" and an empty text fail, and so does -5, which parses
// but is below 1.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kLargestNumber)
    return std::nullopt;
  return value;
}

std::optional<std::vector<Pick>> ParsePicks(std::string_view text) {
  std::vector<Pick> picks;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const size_t dash = item.find('-');
    const auto first = Number(item.substr(0, dash));
    // Without a dash both ends are the same number: 5 becomes 5-5, while 20-30 stays as it is. A
    // trailing comma leaves an empty last item, which Number refuses.
    const auto last = dash == std::string_view::npos ? first : Number(item.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    picks.push_back({*first, *last});
    if (comma == std::string_view::npos) return picks;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<BankOptions> ParseOptions(const std::vector<std::string>& args,
                                        const OptionSet& takes, const std::string& command,
                                        std::ostream& err) {
  BankOptions options;
  bool options_end = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.empty() || arg[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // An option's value follows it, or is joined to it with "=".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto value = [&]() -> std::optional<std::string> {
      if (equals != std::string::npos) return arg.substr(equals + 1);
      // Stepping `i` here keeps the loop from reading the value again as a path.
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    if (name == "--pick" && takes.pick) {
      const auto text = value();
      const auto picks = text ? ParsePicks(*text) : std::nullopt;
      if (!picks) {
        err << command << ": --pick takes entry numbers from 1, as in 1,5,20-30\n";
        return std::nullopt;
      }
      // A repeated --pick adds to the earlier ones, while a repeated --format replaces.
      options.picks.insert(options.picks.end(), picks->begin(), picks->end());
    } else if (name == "--format" && takes.format) {
      const auto text = value();
      if (!text || (*text != "sbi" && *text != "opli" && *text != "ibk")) {
        err << command << ": --format takes sbi or opli (ibk for a FILE.ibk)\n";
        return std::nullopt;
      }
      options.format = *text;
    } else if (arg == "--duplicates" && takes.duplicates) {
      // The whole `arg` is compared, not `name`, so --duplicates=yes is refused.
      options.duplicates = true;
    } else {
      err << command << ": " << arg
          << " is not an option of this command, and a name starting with - is not taken"
             " for a file (put -- before such a name)\n";
      return std::nullopt;
    }
  }
  return options;
}

std::optional<std::vector<int>> PickedEntries(const std::vector<Pick>& picks, int count,
                                              int& missing) {
  std::vector<int> entries;
  if (picks.empty()) {
    for (int n = 1; n <= count; ++n) entries.push_back(n);
    return entries;
  }
  for (const Pick& pick : picks) {
    if (pick.last > count) {
      // With 10 entries, 8-12 reports 11 and 20-30 reports 20.
      missing = std::max(pick.first, count + 1);
      return std::nullopt;
    }
  }
  // Numbers run from 1 to `count`, hence the extra slot; the check above keeps every index inside.
  // Picks 5,1-6 give 5, 1, 2, 3, 4, 6.
  std::vector<bool> taken(static_cast<size_t>(count) + 1, false);
  for (const Pick& pick : picks)
    for (int n = pick.first; n <= pick.last; ++n)
      if (!taken[static_cast<size_t>(n)]) {
        taken[static_cast<size_t>(n)] = true;
        entries.push_back(n);
      }
  return entries;
}

}  // namespace wavelorn::banktool
