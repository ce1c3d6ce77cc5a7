/*
 * Splits epoch seconds into the calendar fields SetHardwareClock writes, as local time or UTC.
 */
#include "platform/hardware_clock.h"

#include <ctime>

namespace platform {

std::tm HardwareClockTime(int64_t seconds, bool local) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  if (local)
    localtime_r(&t, &broken);
  else
    gmtime_r(&t, &broken);
  return broken;
}

}  // namespace platform
