/*
 * Declares the dialog whose result stays unchanged unless a file is chosen.
 */
#pragma once
#include <string>

namespace wavelorn {
struct Tracker;
}

namespace wavelorn::selector {
void FileSelector(Tracker& tracker, int top, int left, std::string& result);
}
