#include <cmath>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

double QuantiseToTicks(double seconds) {
  return std::floor(seconds * kTimerTicksPerSecond) / kTimerTicksPerSecond;
}

bool SwitchTextMode(Display& display, TextScreen& screen, int rows) {
  if (!display.OffersTextMode(rows)) return false;
  screen.SetMode(rows);
  return true;
}

}  // namespace wavelorn::platform
