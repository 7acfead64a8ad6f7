/*
 * Builds the text of the progress display as lists of screen operations, and draws nothing itself.
 * One list paints the empty window once; after that, a short list per record paints the filled
 * part over the track. Both use the same row and starting column, so the window must be sent
 * first.
 */
#include "converter/progress_window.h"

#include <cmath>

#include "platform/text_conversions.h"
#include "song/converter_link.h"

namespace wavelorn::converter {
namespace {

constexpr int kTop = 19;
constexpr int kLeft = 22;
constexpr int kInnerWidth = 35;
constexpr int kBarRow = 22;
constexpr int kBarColumn = 28;
constexpr char kBarTrack = '\xB0';
constexpr char kBarFilled = '\xDB';

}  // namespace

std::vector<std::string> ProgressWindow() {
  const std::string rule(kInnerWidth, '\xCD');
  std::vector<std::string> lines = {song::ColoursOperation(15, 1), song::HideCursorOperation(),
                                    song::PrintOperation(kTop, kLeft, "\xC9" + rule + "\xBB")};
  // Rows 20 to 23 get side walls with 35 blanks between them, which clears whatever the screen
  // showed there before the title and track are printed.
  for (int row = kTop + 1; row <= kTop + 4; ++row)
    lines.push_back(
        song::PrintOperation(row, kLeft, "\xBA" + std::string(kInnerWidth, ' ') + "\xBA"));
  lines.push_back(song::PrintOperation(kTop + 5, kLeft, "\xC8" + rule + "\xBC"));
  lines.push_back(song::ColoursOperation(10, 1));
  lines.push_back(song::PrintOperation(20, 27, "Importing Digital FM format."));
  lines.push_back(song::ColoursOperation(7, 1));
  lines.push_back(song::PrintOperation(kBarRow, kBarColumn, std::string(kBarCells, kBarTrack)));
  return lines;
}

int BarLength(int record, int records) {
  if (records <= 0) return 0;
  // The product is taken as a double, so the fraction survives until rounding: record 1 of 10
  // gives 2.5 and 2 cells, record 3 gives 7.5 and 8.
  return static_cast<int>(
      platform::RoundHalfEven(static_cast<double>(kBarCells) * record / records));
}

std::vector<std::string> ProgressBar(int record, int records) {
  const int length = BarLength(record, records);
  // With 255 records the first five round to 0 cells and send nothing; record 6 gives the first
  // cell.
  if (length <= 0) return {};
  return {song::ColoursOperation(14, 1),
          song::PrintOperation(kBarRow, kBarColumn,
                               std::string(static_cast<size_t>(length), kBarFilled))};
}

}  // namespace wavelorn::converter
