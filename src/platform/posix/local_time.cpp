#include <ctime>

#include "platform/platform.h"

std::tm PlatformLocalTime(int64_t seconds) {
  std::tm broken{};
  time_t t = static_cast<time_t>(seconds);
  localtime_r(&t, &broken);
  return broken;
}

namespace {

bool SameFields(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

// mktime is asked once as standard time and once as daylight saving time; an
// answer counts only when it reads back as the same fields with the same
// flag, since mktime moves a time that the flag does not fit.
std::vector<int64_t> PlatformTimesOfLocal(const std::tm& local) {
  std::vector<int64_t> times;
  for (int dst : {0, 1}) {
    std::tm asked = local;
    asked.tm_isdst = dst;
    time_t t = mktime(&asked);
    std::tm back{};
    if (!localtime_r(&t, &back) || !SameFields(back, local) || (back.tm_isdst > 0) != (dst == 1)) continue;
    if (times.empty() || times.front() != static_cast<int64_t>(t)) times.push_back(static_cast<int64_t>(t));
  }
  return times;
}
