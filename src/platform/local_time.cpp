/*
 * Breaks a system time down into local fields through localtime_r.
 */
#include <ctime>

#include "platform/platform.h"

std::tm PlatformLocalTime(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  localtime_r(&t, &broken);
  return broken;
}
