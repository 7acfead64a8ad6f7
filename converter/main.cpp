// DFMCONV: converts a DFM song into the scratch HSC file the tracker then loads. Only
// the tracker starts it, with the marker in front of the file's name.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/dfm.h"
#include "converter/progress_window.h"
#include "platform/host/host_files.h"
#include "platform/text_conversions.h"
#include "song/converter_link.h"
#include "song/hsc_file.h"

namespace {

using namespace wavelorn;

constexpr int kRefused = 1;
constexpr int kUnreadable = 2;
constexpr int kUnwritable = 3;
constexpr int kBadOption = 2;

constexpr const char* kUsage =
    "usage: dfmconv --help | --version\n"
    "\n"
    "Converts a DFM song into WAVELORN.HSC in the current directory, for Wavelorn,\n"
    "which starts it when it loads a DFM song. Started by hand it refuses to work.\n";

// Help and the version are answered first, wherever they stand; any other option is
// refused, also in the place of the file's name after the tracker's marker, where no
// name the tracker passes can begin with one.
std::optional<int> AnswerOptions(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto given = [&args](std::initializer_list<std::string_view> names) {
    return std::find_first_of(args.begin(), args.end(), names.begin(), names.end()) != args.end();
  };
  if (given({"--help", "-h"})) {
    std::printf("%s", kUsage);
    return 0;
  }
  if (given({"--version"})) {
    std::printf("dfmconv (wavelorn) %s\n", WAVELORN_VERSION);
    return 0;
  }
  for (const std::string& arg : args) {
    const size_t start = arg.size() > 1 && arg[0] == song::kConverterMarker ? 1 : 0;
    if (arg.size() <= start || arg[start] != '-') continue;
    if (start == 0) {
      std::fprintf(stderr, "dfmconv: unknown option %s\n%s", arg.c_str(), kUsage);
    } else {
      std::fprintf(stderr, "dfmconv: %s is an option, not a DFM file's name\n", arg.c_str() + 1);
    }
    return kBadOption;
  }
  return std::nullopt;
}

// The window goes to the tracker, which reads our output; on a terminal its lines would
// only be noise.
void Report(bool to_tracker, const std::vector<std::string>& lines) {
  if (!to_tracker) return;
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerOptions(argc, argv)) return *answered;
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
  const size_t first = tail.find_first_not_of(' ');
  tail = first == std::string::npos ? std::string() : tail.substr(first);
  // Upper-casing is for the marker alone: on a case-sensitive file system the upper-cased
  // name would be another file.
  if (tail.empty() || platform::UpperCase(tail)[0] != song::kConverterMarker) {
    std::printf("%s\n", std::string(song::kConverterRefusal).c_str());
    return kRefused;
  }
  const std::string name = tail.substr(1);
  const bool to_tracker = isatty(STDOUT_FILENO) == 0;
  Report(to_tracker, converter::ProgressWindow());

  // The scratch song goes to the current directory, or nowhere: never to another.
  if (const std::string problem = platform::CurrentDirectoryProblem(); !problem.empty()) {
    std::fprintf(stderr, "dfmconv: %s\n", problem.c_str());
    return kRefused;
  }
  platform::HostFileSystem files;
  std::vector<uint8_t> dfm;
  // Said on the error output, which the tracker sends nowhere: it has read the file
  // itself before it starts us, and shows its own message.
  if (const platform::ErrorNumber error =
          files.ReadFile(name, converter::kLongestDfmFileBytes, dfm)) {
    std::fprintf(stderr, "dfmconv: cannot read %s: %s\n", name.c_str(),
                 platform::ReadErrorWords(files, name, error).c_str());
    return kUnreadable;
  }
  auto converted = std::make_unique<song::Song>();
  converter::ConvertDfm(dfm, *converted, [&](int record, int records) {
    Report(to_tracker, converter::ProgressBar(record, records));
  });

  std::unique_ptr<platform::FileWriter> scratch;
  // A name of our own in a folder that may be shared: a link planted there is refused.
  platform::ErrorNumber error =
      files.CreateWriterInFolder("", std::string(song::kScratchFileName), scratch);
  if (error == 0) error = song::WriteSongFile(*converted, *scratch, nullptr);
  if (error == 0) error = scratch->Commit();
  if (error != 0) {
    std::fprintf(stderr, "dfmconv: cannot write %s: %s\n",
                 std::string(song::kScratchFileName).c_str(), platform::ErrorWords(error).c_str());
    return kUnwritable;
  }
  return song::kConversionSucceeded;
}
