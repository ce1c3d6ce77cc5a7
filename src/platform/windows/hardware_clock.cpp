// Only the simulated build writes a hardware clock on Windows (its
// MEROL_SIM_RTC file): the real one leaves the battery clock to Windows,
// which sets it with the system time. The convention is hwclock's, as on
// Linux, so that both builds' tests read alike.
#include "platform/hardware_clock.h"

#include <ctime>

#include "platform/platform.h"

namespace platform {

// Local time by the program's own route (TZ, else Windows' zone).
std::tm HardwareClockTime(int64_t seconds, bool local) {
  if (local) return LocalTime(seconds);
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  gmtime_s(&broken, &t);
  return broken;
}

}  // namespace platform
