#pragma once
// The converter's progress window, as screen operations for the tracker to perform
// (see song/converter_link.h): a double frame at rows 19-24, columns 22-58, its title,
// and a bar of 25 cells at row 22 that fills as the pattern records are read.

#include <string>
#include <vector>

namespace wavelorn::converter {

inline constexpr int kBarCells = 25;

std::vector<std::string> ProgressWindow();
// Cells of the bar once `record` of `records` are being read: 25 record / records,
// rounded to the nearest, halves to the even neighbour.
int BarLength(int record, int records);
std::vector<std::string> ProgressBar(int record, int records);

}  // namespace wavelorn::converter
