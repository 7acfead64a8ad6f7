#include <cmath>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/text_screen.h"

namespace wavelorn::platform {

double QuantiseToTicks(double seconds) {
  // The small allowance keeps a time computed as "tick k" from rounding down to k - 1.
  return std::floor(seconds * kTimerTicksPerSecond + 1e-6) / kTimerTicksPerSecond;
}

bool SwitchTextMode(Display& display, TextScreen& screen, int rows) {
  if (!display.OffersTextMode(rows)) return false;
  screen.SetMode(rows);
  return true;
}

}  // namespace wavelorn::platform
